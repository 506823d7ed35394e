#pragma once

#include "core/mpeg/frame_header.h"

#include <cstdint>
#include <memory>

class AudioFileReader;
class VbrHeaderBase;

/// One frame at a byte offset of a file: its header and its length in bytes.
class AudioFrame {
public:
    /// Reads the header at offset; throws MpaException 8 or 9 with the reader's file name.
    AudioFrame(AudioFileReader& reader, uint32_t offset);

    const FrameHeader& Header() const { return m_header; }
    uint32_t Offset() const { return m_offset; }
    uint32_t FrameLength() const { return m_frameLength; }

    /// The XING ("Xing" or "Info") header of this frame, else its VBRI header, else null.
    std::unique_ptr<VbrHeaderBase> DetectVbrHeader() const;

private:
    static FrameHeader ReadHeader(AudioFileReader& reader, uint32_t offset);

    AudioFileReader* m_reader;  // not owned
    uint32_t m_offset;
    FrameHeader m_header;
    uint32_t m_frameLength;
};
