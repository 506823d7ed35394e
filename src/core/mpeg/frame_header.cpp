/*
 * Decodes the four header bytes of an MPEG audio frame into fields and derives the frame's length
 * from them. Fill does the checks and table lookups for both entry points: the constructor throws
 * on any error it returns, while Decode goes by the usable flag and so also accepts free format.
 * Reserved version, layer, bit-rate and sampling codes are refused before they index a table, so
 * CalcFrameLength never divides by a zero sampling rate on a decoded header.
 */
#include "core/mpeg/frame_header.h"

#include "core/mpeg/mpa_exception.h"

#include <array>

namespace {

// kbit/s by row (lsf × 3 + layer index) and bit-rate index; ISO/IEC 11172-3 and 13818-3.
constexpr std::array<std::array<uint16_t, 15>, 6> kBitRates = {{
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG 1, Layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG 1, Layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG 1, Layer III
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG 2/2.5, Layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG 2/2.5, Layer II
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG 2/2.5, Layer III
}};

// Hz by version code and sampling index.
constexpr std::array<std::array<uint32_t, 3>, 4> kSamplingRates = {{
    {11025, 12000, 8000},   // MPEG 2.5
    {0, 0, 0},              // reserved
    {22050, 24000, 16000},  // MPEG 2
    {44100, 48000, 32000},  // MPEG 1
}};

constexpr std::array<uint32_t, 6> kSamplesPerFrame = {384, 1152, 1152, 384, 1152, 576};
// Samples per frame / 8 bits / slot size: 1152 / 8 / 1 = 144, and 384 / 8 / 4 = 12.
constexpr std::array<uint32_t, 6> kCoefficients = {12, 144, 144, 12, 144, 72};
constexpr std::array<uint32_t, 3> kSlotSizes = {4, 1, 1};

constexpr std::array<const char*, 4> kVersionNames = {"MPEG 2.5", "", "MPEG 2", "MPEG 1"};
constexpr std::array<const char*, 3> kLayerNames = {"Layer I", "Layer II", "Layer III"};
constexpr std::array<const char*, 4> kChannelModeNames = {"Stereo", "Joint Stereo", "Dual Channel",
                                                          "Single Channel"};
constexpr std::array<const char*, 4> kEmphasisNames = {"None", "50/15ms", "", "CCIT J.17"};

template <size_t N>
QString NameAt(const std::array<const char*, N>& names, int index)
{
    // A code outside the table gives a null string, a blank table entry an empty one.
    return index >= 0 && size_t(index) < N ? QString::fromLatin1(names[size_t(index)]) : QString();
}

}  // namespace

std::optional<int32_t> FrameHeader::Fill(FrameHeader& h, const uint8_t* b, bool& usable)
{
    constexpr int32_t kCorrupt = MpaException::HeaderCorrupt;
    usable = false;
    // For the bytes FF FB 90 00 the version is 3 (MPEG 1), layer bits 1 give layer index 2 (Layer
    // III), and bit-rate index 9 gives 128000 bit/s.
    h.m_version = (b[1] >> 3) & 0x03;
    if (h.m_version == 1)
        return kCorrupt;
    h.m_lsf = h.m_version != 3;

    const int layerBits = (b[1] >> 1) & 0x03;
    if (layerBits == 0)
        return kCorrupt;
    h.m_layer = 3 - layerBits;
    // A cleared bit means that the frame carries a CRC.
    h.m_crc = (b[1] & 0x01) == 0;

    const int bitRateIndex = b[2] >> 4;
    // Each table row has 15 entries, so index 15 must be refused before the lookup.
    if (bitRateIndex == 15)
        return kCorrupt;
    h.m_bitRate = 1000u * kBitRates[size_t(h.RowIndex())][size_t(bitRateIndex)];
    // Free format is decided here, before the fields after it are looked at; its header is still
    // whole when they are good.
    const std::optional<int32_t> verdict =
        bitRateIndex == 0 ? std::optional<int32_t>(MpaException::FreeBitrate) : std::nullopt;

    const int samplingIndex = (b[2] >> 2) & 0x03;
    // A free-format header with a bad field still reports FreeBitrate, but usable stays false, so
    // Decode gives nothing.
    if (samplingIndex == 3)
        return verdict.value_or(kCorrupt);
    h.m_samplingRate = kSamplingRates[size_t(h.m_version)][size_t(samplingIndex)];

    h.m_padding = (b[2] >> 1) & 0x01;
    h.m_samplesPerFrame = kSamplesPerFrame[size_t(h.RowIndex())];
    h.m_private = b[2] & 0x01;

    h.m_channelMode = b[3] >> 6;
    h.m_modeExtension = (b[3] >> 4) & 0x03;
    h.m_copyright = b[3] & 0x08;
    h.m_original = b[3] & 0x04;
    h.m_emphasis = b[3] & 0x03;
    if (h.m_emphasis == 2)
        return verdict.value_or(kCorrupt);

    // MPEG 1 Layer II allows only some bit rates per channel mode (free format is allowed with all).
    if (!h.m_lsf && h.m_layer == 1) {
        const bool single = h.m_channelMode == 3;
        // Index 11 is 224 kbit/s: a single channel may not use that or more.
        if (single && bitRateIndex >= 11)
            return kCorrupt;
        // The two-channel modes may not use 32, 48, 56 or 80 kbit/s; index 0 is free format and
        // passes.
        if (!single && bitRateIndex >= 1 && (bitRateIndex <= 3 || bitRateIndex == 5))
            return kCorrupt;
    }
    usable = true;
    return verdict;
}

FrameHeader::FrameHeader(const uint8_t* b)
{
    bool usable = false;
    if (const auto error = Fill(*this, b, usable))
        throw MpaException(MpaException::ErrorID(*error));
}

std::optional<FrameHeader> FrameHeader::Decode(const uint8_t* bytes)
{
    FrameHeader h;
    bool usable = false;
    Fill(h, bytes, usable);
    return usable ? std::optional(h) : std::nullopt;
}

bool FrameHeader::IsCompatibleWith(const FrameHeader& other) const
{
    // Bit rate, padding and CRC may change from frame to frame, so they are not compared. Stereo,
    // joint and dual count as alike; only single against the rest matters.
    return m_version == other.m_version && m_layer == other.m_layer && m_samplingRate == other.m_samplingRate
           && (m_channelMode == 3) == (other.m_channelMode == 3) && m_emphasis == other.m_emphasis;
}

uint32_t FrameHeader::SideInformationBytes() const
{
    const bool single = m_channelMode == 3;
    if (!m_lsf)
        return single ? 17 : 32;
    return single ? 9 : 17;
}

uint32_t FrameHeader::CalcFrameLength() const
{
    if (FreeFormat())
        return 0;
    const auto row = size_t(RowIndex());
    // Padding counts in slots and is added after rounding down: 144 * 128000 / 44100 gives 417, or
    // 418 with padding. In Layer I, 12 * 128000 / 44100 gives 34 slots, times 4 = 136 bytes.
    return (kCoefficients[row] * m_bitRate / m_samplingRate + m_padding) * SlotBytes();
}

uint32_t FrameHeader::SlotBytes() const
{
    return kSlotSizes[size_t(m_layer)];
}

QString FrameHeader::VersionName(int code)
{
    return NameAt(kVersionNames, code);
}

QString FrameHeader::LayerName(int index)
{
    return NameAt(kLayerNames, index);
}

QString FrameHeader::ChannelModeName(int mode)
{
    return NameAt(kChannelModeNames, mode);
}

QString FrameHeader::EmphasisName(int emphasis)
{
    return NameAt(kEmphasisNames, emphasis);
}
