#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class AudioFileReader;
class FrameHeader;

/// A VBR header inside a stream's first frame: the stream's frame and byte counts and a seek table.
class VbrHeaderBase {
public:
    virtual ~VbrHeaderBase() = default;
    /// The byte offset of a play position (0 ≤ percent < 100); 0 where the header cannot say.
    virtual uint32_t ByteOffsetAtPercent(float& percent) const = 0;

    uint32_t Bytes() const { return m_bytes; }
    uint32_t Frames() const { return m_frames; }
    uint32_t Offset() const { return m_offset; }
    int32_t Quality() const { return m_quality; }
    const std::vector<uint32_t>& Table() const { return m_table; }
    uint32_t EntryCount() const { return uint32_t(m_table.size()); }

protected:
    VbrHeaderBase(AudioFileReader& reader, uint32_t offset) : m_reader(&reader), m_offset(offset) {}

    uint32_t m_bytes = 0;
    uint32_t m_frames = 0;
    AudioFileReader* m_reader;  // not owned
    uint32_t m_offset;           // first byte after the identifier
    int32_t m_quality = 0;
    std::vector<uint32_t> m_table;
};

/// What an encoder wrote after a Xing/Info header (the extension LAME writes and others copy).
struct EncoderTagFields {
    QString encoder;       // e.g. "LAME3.100"
    int method = 0;        // 1 CBR, 2 ABR, 3 to 6 VBR, 8 two-pass CBR, 9 two-pass ABR
    uint32_t delay = 0;    // samples the encoder put before the audio
    uint32_t padding = 0;  // samples it put after the audio
};

/// "Xing" (variable rate) or "Info" (constant rate) header after the side information.
class XingHeader : public VbrHeaderBase {
public:
    /// The header of the frame at frameOffset, or null when there is none.
    static std::unique_ptr<XingHeader> Detect(AudioFileReader& reader, uint32_t frameOffset,
                                               const FrameHeader& header);
    uint32_t ByteOffsetAtPercent(float& percent) const override;
    /// Whether the identifier is "Info", the one for a constant rate.
    bool IsInfo() const { return m_info; }
    const std::optional<EncoderTagFields>& EncoderTag() const { return m_encoderTag; }

private:
    XingHeader(AudioFileReader& reader, uint32_t offset, uint32_t frameEnd, bool info);
    bool m_info;
    std::optional<EncoderTagFields> m_encoderTag;
};

/// "VBRI" header 32 bytes after the frame header.
class VbriHeader : public VbrHeaderBase {
public:
    static std::unique_ptr<VbriHeader> Detect(AudioFileReader& reader, uint32_t frameOffset,
                                               const FrameHeader& header);
    uint32_t ByteOffsetAtPercent(float& percent) const override;
    uint32_t ByteOffsetAtTime(float milliseconds) const;

    float Delay() const { return m_delay; }
    uint32_t TableScale() const { return m_tableScale; }
    uint32_t EntrySize() const { return m_entrySize; }
    uint32_t FramesPerEntry() const { return m_framesPerEntry; }
    uint32_t Version() const { return m_version; }
    uint32_t LengthSec() const { return m_lengthSec; }

private:
    VbriHeader(AudioFileReader& reader, uint32_t offset, const FrameHeader& header);

    float m_delay = 0;
    uint32_t m_tableScale = 0;
    uint32_t m_entrySize = 0;
    uint32_t m_framesPerEntry = 0;
    uint32_t m_version = 0;
    uint32_t m_lengthSec = 0;
};
