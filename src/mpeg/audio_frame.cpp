/*
 * Ties a decoded frame header to its place in the file and derives the frame's length from it, so
 * that a search can step to the next frame.
 */
#include "audio_frame.h"

#include "audio_file_reader.h"
#include "mpa_exception.h"
#include "vbr_header.h"

CFrameHeader CAudioFrame::ReadHeader(CAudioFileReader& reader, uint32_t offset)
{
    try {
        return CFrameHeader(reader.PeekBytes(4, offset));
    } catch (CMPAException& e) {
        // The header parser sees only four bytes, so the file name is added here and the same
        // exception passed on.
        e.SetFileName(reader.FileName());
        throw;
    }
}

CAudioFrame::CAudioFrame(CAudioFileReader& reader, uint32_t offset)
    : m_reader(&reader), m_offset(offset), m_header(ReadHeader(reader, offset)),
      m_frameLength(m_header.CalcFrameLength())
{
}

std::unique_ptr<CVBRHeader> CAudioFrame::DetectVbrHeader() const
{
    if (auto xing = CXINGHeader::Detect(*m_reader, m_offset, m_header))
        return xing;
    return CVBRIHeader::Detect(*m_reader, m_offset, m_header);
}
