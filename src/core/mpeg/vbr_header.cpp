/*
 * Reads the Xing/Info and VBRI headers that an encoder may put in a stream's first frame, and uses
 * their seek tables to turn a position into a byte offset. Each Detect checks for an identifier at
 * its place in the frame and hands the constructor the offset just past it; the constructor reads
 * the fields in stored order, since each read moves the position on. The seek methods then work
 * from the stored fields alone and give 0 when the table cannot serve.
 */
#include "core/mpeg/vbr_header.h"

#include "core/mpeg/audio_file_reader.h"
#include "core/mpeg/frame_header.h"

#include <cctype>
#include <cmath>
#include <cstring>

namespace {

bool IdentifierAt(AudioFileReader& reader, uint32_t offset, const char* id)
{
    return std::memcmp(reader.PeekBytes(4, offset), id, 4) == 0;
}

// A float result as an offset, clamped into range instead of overflowing.
uint32_t ToOffset(double value)
{
    // Written as a negation so that NaN also gives 0.
    if (!(value > 0))
        return 0;
    return value >= double(UINT32_MAX) ? UINT32_MAX : uint32_t(value);
}

}  // namespace

// XING

std::unique_ptr<XingHeader> XingHeader::Detect(AudioFileReader& reader, uint32_t frameOffset,
                                                 const FrameHeader& header)
{
    // The identifier follows the 4 header bytes and the side information, whose length depends on
    // the frame: 32 bytes in MPEG-1 stereo put it 36 bytes in.
    const uint32_t probe = frameOffset + 4 + header.SideInformationBytes();
    const bool info = IdentifierAt(reader, probe, "Info");
    if (!info && !IdentifierAt(reader, probe, "Xing"))
        return nullptr;
    return std::unique_ptr<XingHeader>(
        new XingHeader(reader, probe + 4, frameOffset + header.CalcFrameLength(), info));
}

XingHeader::XingHeader(AudioFileReader& reader, uint32_t offset, uint32_t frameEnd, bool info)
    : VbrHeaderBase(reader, offset), m_info(info)
{
    uint32_t at = offset;
    // Fields whose flag is clear take no space, so the tests must keep this order. With all four
    // flags set, the extension starts 116 bytes after offset.
    const uint32_t flags = reader.ReadBigEndian(4, at);
    if (flags & 1)
        m_frames = reader.ReadBigEndian(4, at);
    if (flags & 2)
        m_bytes = reader.ReadBigEndian(4, at);
    if (flags & 4) {
        const uint8_t* entries = reader.PeekBytes(100, at, true);
        m_table.assign(entries, entries + 100);
    }
    if (flags & 8)
        m_quality = int32_t(reader.ReadBigEndian(4, at));

    // The encoder's extension: a 9-character name, the method in the low half of the next
    // byte, and 21 bytes in, 12 bits of delay and 12 of padding. A name that is not text means
    // there is none.
    constexpr uint32_t kExtensionSize = 24;
    // Past the frame's end the bytes belong to the next frame. The sum is made in 64 bits so that
    // it cannot wrap.
    if (uint64_t(at) + kExtensionSize > frameEnd)
        return;
    const uint8_t* e = reader.PeekBytes(kExtensionSize, at);
    for (int i = 0; i < 4; ++i)
        if (!std::isalnum(e[i]))
            return;
    EncoderTagFields tag;
    tag.encoder = QString::fromLatin1(reinterpret_cast<const char*>(e), 9).trimmed();
    tag.encoder.truncate(tag.encoder.indexOf(QChar(0)) < 0 ? 9 : tag.encoder.indexOf(QChar(0)));
    tag.method = e[9] & 0x0F;
    // The two 12-bit values share the middle byte: 24 05 10 in hex gives a delay of 0x240 (576)
    // and a padding of 0x510 (1296).
    tag.delay = uint32_t(e[21]) << 4 | e[22] >> 4;
    tag.padding = uint32_t(e[22] & 0x0F) << 8 | e[23];
    m_encoderTag = tag;
}

uint32_t XingHeader::ByteOffsetAtPercent(float& percent) const
{
    // The negated range test turns away NaN too; 100 itself gives 0.
    if (m_table.size() != 100 || !(percent >= 0.0f && percent < 100.0f))
        return 0;
    const int i = int(percent);
    const float a = float(m_table[size_t(i)]);
    // Entries are 256ths of the file, and 256 closes the last interval. At 50.5 percent, with
    // entries 100 and 104 and 2,560,000 bytes, the value 102 gives offset 1,020,000.
    const float b = i < 99 ? float(m_table[size_t(i) + 1]) : 256.0f;
    return ToOffset((a + (percent - float(i)) * (b - a)) * double(m_bytes) / 256.0);
}

// VBRI

std::unique_ptr<VbriHeader> VbriHeader::Detect(AudioFileReader& reader, uint32_t frameOffset,
                                                 const FrameHeader& header)
{
    // Unlike Xing, the place is fixed at 36 bytes whatever the side information's length.
    const uint32_t probe = frameOffset + 36;
    if (!IdentifierAt(reader, probe, "VBRI"))
        return nullptr;
    return std::unique_ptr<VbriHeader>(new VbriHeader(reader, probe + 4, header));
}

VbriHeader::VbriHeader(AudioFileReader& reader, uint32_t offset, const FrameHeader& header)
    : VbrHeaderBase(reader, offset)
{
    uint32_t at = offset;
    m_version = reader.ReadBigEndian(2, at);
    m_delay = float(reader.ReadBigEndian(2, at));
    m_quality = int32_t(reader.ReadBigEndian(2, at));
    m_bytes = reader.ReadBigEndian(4, at);
    m_frames = reader.ReadBigEndian(4, at);
    // The table holds one entry more than the stored count.
    const uint32_t entries = reader.ReadBigEndian(2, at) + 1;
    m_tableScale = reader.ReadBigEndian(2, at);
    m_entrySize = reader.ReadBigEndian(2, at);
    m_framesPerEntry = reader.ReadBigEndian(2, at);
    // An entry size outside 1 to 4 bytes cannot be read: such a header has no table.
    if (m_entrySize >= 1 && m_entrySize <= 4) {
        m_table.reserve(entries);
        for (uint32_t i = 0; i < entries; ++i)
            m_table.push_back(reader.ReadBigEndian(m_entrySize, at));
    }
    // Whole seconds, rounded down: 10000 frames of 1152 samples at 44100 Hz give 261. A stream
    // under a second gives 0, which switches seeking off.
    m_lengthSec = uint32_t(uint64_t(header.SamplesPerFrame()) * m_frames / header.SamplingRate());
}

uint32_t VbriHeader::ByteOffsetAtPercent(float& percent) const
{
    return ByteOffsetAtTime(percent * 0.01f * float(m_lengthSec) * 1000.0f);
}

uint32_t VbriHeader::ByteOffsetAtTime(float t) const
{
    // These tests also guard the divisions below.
    if (m_table.empty() || m_framesPerEntry == 0 || m_lengthSec == 0)
        return 0;
    const float total = float(m_lengthSec) * 1000.0f;
    const float step = total / float(m_table.size());
    t = std::min(t, total);
    float elapsed = 0;
    float sum = 0;
    size_t i = 0;
    // Adds up whole entries until the one containing t is included, so sum overshoots and is cut
    // back below. A negative t never enters the loop and gives 0.
    while (t >= 0 && i < m_table.size()) {
        elapsed += step;
        sum += float(m_table[i]);
        ++i;
        if (elapsed > t)
            break;
    }
    if (i == 0)
        return 0;
    // n is how many frames of the last entry lie after t, rounded to the nearest. With ten entries
    // of 1000 over 10 seconds, 4 frames each, t = 2500 stops at elapsed 3000 and sum 3000; n is 2,
    // and the result 2500.
    const float n = std::trunc(((elapsed - t) / step + 1.0f / (2.0f * float(m_framesPerEntry)))
                               * float(m_framesPerEntry));
    const float result = sum - std::trunc(n * float(m_table[i - 1]) / float(m_framesPerEntry));
    return ToOffset(result);
}
