#pragma once

#include <QString>

#include <cstdint>
#include <optional>

/// A parsed and validated 4-byte MPEG audio frame header (b0 first in the file). Every reader of
/// MPEG frames in the program decodes headers here, so that all of them agree on what a frame is.
class FrameHeader {
public:
    /// Decodes and validates; throws MpaException 8 (HeaderCorrupt) or 9 (FreeBitrate).
    explicit FrameHeader(const uint8_t* bytes);
    /// Decodes without throwing, free format included (bit rate 0, no frame length); nothing when
    /// a field holds a reserved value or a combination the standard forbids.
    static std::optional<FrameHeader> Decode(const uint8_t* bytes);
    /// The 11 sync bits a frame starts with; the header itself does not look at them.
    static bool HasSync(const uint8_t* bytes) { return bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0; }

    bool IsCompatibleWith(const FrameHeader& other) const;
    /// Side information bytes after the header (and its CRC): where a VBR header is probed.
    uint32_t SideInformationBytes() const;
    /// Frame length in bytes, padding included; 0 for free format, whose length no header tells.
    uint32_t CalcFrameLength() const;
    /// The unit of padding: 4 bytes in Layer I, 1 byte in Layers II and III.
    uint32_t SlotBytes() const;
    bool FreeFormat() const { return m_bitRate == 0; }

    bool Lsf() const { return m_lsf; }
    int VersionCode() const { return m_version; }  // 0 MPEG 2.5, 2 MPEG 2, 3 MPEG 1
    int LayerIndex() const { return m_layer; }     // 0 Layer I, 1 Layer II, 2 Layer III
    bool CrcProtected() const { return m_crc; }
    uint32_t BitRate() const { return m_bitRate; }  // bit/s
    uint32_t SamplingRate() const { return m_samplingRate; }
    uint32_t Padding() const { return m_padding; }
    bool Private() const { return m_private; }
    int ChannelMode() const { return m_channelMode; }  // 0 stereo, 1 joint, 2 dual, 3 single
    int ModeExtension() const { return m_modeExtension; }
    bool Copyright() const { return m_copyright; }
    bool Original() const { return m_original; }
    int Emphasis() const { return m_emphasis; }
    uint32_t SamplesPerFrame() const { return m_samplesPerFrame; }

    static QString VersionName(int code);
    static QString LayerName(int index);
    static QString ChannelModeName(int mode);
    static QString EmphasisName(int emphasis);

private:
    FrameHeader() = default;
    /// Fills the fields of h from bytes; returns the error of the first failing check in the
    /// order the codes are decided (free format beats a later reserved field), nothing for a
    /// good header. usable tells whether every field came out valid, free format counting as valid.
    static std::optional<int32_t> Fill(FrameHeader& h, const uint8_t* b, bool& usable);
    int RowIndex() const { return (m_lsf ? 3 : 0) + m_layer; }

    bool m_lsf = false;
    int m_version = 0;
    int m_layer = 0;
    bool m_crc = false;
    uint32_t m_bitRate = 0;
    uint32_t m_samplingRate = 0;
    uint32_t m_padding = 0;
    bool m_private = false;
    int m_channelMode = 0;
    int m_modeExtension = 0;
    bool m_copyright = false;
    bool m_original = false;
    int m_emphasis = 0;
    uint32_t m_samplesPerFrame = 0;
};
