/*
 * Ties a decoded header to its byte offset and length, and looks for a VBR header in that frame.
 */
#include "core/mpeg/audio_frame.h"

#include "core/mpeg/audio_file_reader.h"
#include "core/mpeg/mpa_exception.h"
#include "core/mpeg/vbr_header.h"

FrameHeader AudioFrame::ReadHeader(AudioFileReader& reader, uint32_t offset)
{
    try {
        return FrameHeader(reader.PeekBytes(4, offset));
    } catch (MpaException& e) {
        // The header decoder throws without a file name; it is added to the same exception object,
        // which the bare throw passes on.
        e.SetFileName(reader.FileName());
        throw;
    }
}

AudioFrame::AudioFrame(AudioFileReader& reader, uint32_t offset)
    : m_reader(&reader), m_offset(offset), m_header(ReadHeader(reader, offset)),
      m_frameLength(m_header.CalcFrameLength())
{
}

std::unique_ptr<VbrHeaderBase> AudioFrame::DetectVbrHeader() const
{
    if (auto xing = XingHeader::Detect(*m_reader, m_offset, m_header))
        return xing;
    return VbriHeader::Detect(*m_reader, m_offset, m_header);
}
