#pragma once

#include <QString>

#include <cstdint>

/// A parsed and validated 4-byte MPEG audio frame header (b0 first in the file).
class CFrameHeader {
public:
    /// Decodes and validates; throws CMPAException 8 (HeaderCorrupt) or 9 (FreeBitrate).
    explicit CFrameHeader(const uint8_t* bytes);

    bool IsCompatibleWith(const CFrameHeader& other) const;
    /// Side information bytes after the header (and its CRC): where a VBR header is probed.
    uint32_t SideInformationBytes() const;
    /// Frame length in bytes, padding included.
    uint32_t CalcFrameLength() const;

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
