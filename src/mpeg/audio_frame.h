#pragma once

#include "frame_header.h"

#include <cstdint>
#include <memory>

class CAudioFileReader;
class CVBRHeader;

/// One frame at a byte offset of a file: its header and its length in bytes.
class CAudioFrame {
public:
    /// Reads the header at offset; throws CMPAException 8 or 9 with the reader's file name.
    CAudioFrame(CAudioFileReader& reader, uint32_t offset);

    const CFrameHeader& Header() const { return m_header; }
    uint32_t Offset() const { return m_offset; }
    uint32_t FrameLength() const { return m_frameLength; }

    /// The XING ("Xing" or "Info") header of this frame, else its VBRI header, else null.
    std::unique_ptr<CVBRHeader> DetectVbrHeader() const;

private:
    static CFrameHeader ReadHeader(CAudioFileReader& reader, uint32_t offset);

    CAudioFileReader* m_reader;  // not owned
    uint32_t m_offset;
    CFrameHeader m_header;
    uint32_t m_frameLength;
};
