/*
 * Estimates playing time by dividing a file's audio bytes by a data rate. The constructor works in
 * a fixed order: the reader supplies the file size as the end, the tags are read, the first frame
 * is searched, then its VBR header and the stream's end are looked up. The rate comes from usable
 * VBR counts, otherwise from the first frame or a short walk to a later one. SearchFrame reports
 * failure by throwing, which StepFrame turns into a resync or null.
 */
#include "core/mpeg/audio_file_scan.h"

#include "core/mpeg/mpa_exception.h"
#include "core/mpeg/stream_end.h"

#include <QFile>

// m_end is declared before m_reader, so its initial 0 is in place when the reader takes it by
// reference and replaces it with the file size. Declared later, it would be reset to 0 afterwards.
AudioFileScan::AudioFileScan(const QString& path, QStringList* tagErrors)
    : m_reader(path, m_end), m_tags(m_reader, m_begin, m_end)
{
    if (tagErrors)
        *tagErrors = m_tags.Errors();
    // Passing m_begin itself moves the start of the audio to the frame found, so bytes before that
    // frame do not count as playing time.
    m_firstFrame = SearchFrame(m_begin, true, false, nullptr);
    m_vbrHeader = m_firstFrame->DetectVbrHeader();
    // Bytes after the stream's last frame are no audio and no playing time. A sound file's tail
    // is recognised from its last kilobytes; only a file with such bytes is walked further.
    if (QFile file(path); file.open(QIODevice::ReadOnly)) {
        const stream_end::StreamEnd streamEnd = stream_end::FindStreamEnd(file, m_begin, m_end);
        m_end = uint32_t(streamEnd.end);
        m_passedOver = uint32_t(streamEnd.passedOver);
    }

    const FrameHeader& header = m_firstFrame->Header();
    if (m_vbrHeader) {
        // 10000 frames of 1152 samples at 44100 Hz give 261 s; 4176000 bytes then make 16000 bytes
        // per second. The product is 64-bit because it can exceed 32 bits.
        const uint64_t seconds =
            uint64_t(m_vbrHeader->Frames()) * header.SamplesPerFrame() / header.SamplingRate();
        if (seconds > 0)
            m_bytesPerSecond = uint32_t(m_vbrHeader->Bytes() / seconds);
        // Counts that give no usable rate: fall back to the first frame's rate.
        if (m_bytesPerSecond == 0)
            m_bytesPerSecond = header.BitRate() / 8;
    } else {
        m_bytesPerSecond = header.BitRate() / 8;
        EstimateAverageRate();
    }
}

std::unique_ptr<AudioFrame> AudioFileScan::SearchFrame(uint32_t& offset, bool verifyFollower,
                                                         bool nearExpected, const FrameHeader* reference)
{
    for (uint32_t k = 1;; ++k) {
        // m_end is compared with 4 first, since the unsigned m_end - 4 would wrap.
        if (offset < m_begin || m_end < 4 || offset >= m_end - 4)
            throw MpaException(MpaException::NoFrame, m_reader.FileName());

        try {
            uint32_t at = offset;
            const uint8_t* sync = m_reader.PeekBytes(2, at);
            if (FrameHeader::HasSync(sync)) {
                auto frame = std::make_unique<AudioFrame>(m_reader, offset);
                if (reference && !frame->Header().IsCompatibleWith(*reference))
                    throw MpaException(MpaException::IncompatibleHeader, m_reader.FileName());
                if (verifyFollower) {
                    // The nested search does not verify further, so the check goes one frame deep,
                    // and its exception rejects this candidate. A frame too near the end to have a
                    // follower is accepted without one.
                    uint32_t follower = offset + frame->FrameLength();
                    if (follower < m_end - 4)
                        SearchFrame(follower, false, true, &frame->Header());
                }
                return frame;
            }
        } catch (const MpaException&) {
            // Not a frame here after all; go on as if there were no sync.
        }

        if (!nearExpected) {
            offset += 1;
            if (k > kSearchWindow)
                throw MpaException(MpaException::NoFrameInTolerance, m_reader.FileName());
        } else {
            // The offset moves by +1, -2, +3, -4, +5, -6, so the positions tried are 0, +1, -1,
            // +2, -2, +3, -3 from the expected one.
            if (k > 2 * kNearTolerance)
                throw MpaException(MpaException::NoFrameInTolerance, m_reader.FileName());
            if (k % 2 == 1)
                offset += k;
            else
                offset -= k;
        }
    }
}

std::unique_ptr<AudioFrame> AudioFileScan::StepFrame(FrameStep kind, std::unique_ptr<AudioFrame>& previous,
                                                       bool releasePrevious, uint32_t offset)
{
    uint32_t at = offset;
    try {
        std::unique_ptr<AudioFrame> frame;
        switch (kind) {
        case FrameStep::FirstFrame:
            at = m_begin;
            frame = SearchFrame(at, true, false, nullptr);
            break;
        case FrameStep::NextFrame:
            if (!previous)
                return nullptr;
            at = previous->Offset() + previous->FrameLength();
            frame = SearchFrame(at, false, true, &m_firstFrame->Header());
            break;
        case FrameStep::ResyncFrame: frame = SearchFrame(at, true, false, nullptr); break;
        }
        if (releasePrevious)
            previous.reset();
        return frame;
    } catch (const MpaException&) {
        // The near search has left its stopping place in at, and the resync goes on from there,
        // with no reference frame but with a verified follower. A failed resync ends in null, so
        // this recurses once at most.
        if (kind == FrameStep::NextFrame)
            return StepFrame(FrameStep::ResyncFrame, previous, releasePrevious, at);
        return nullptr;
    }
}

bool AudioFileScan::EstimateAverageRate()
{
    if (m_firstFrame->Header().BitRate() > kLowRateFirstFrame)
        return false;
    std::unique_ptr<AudioFrame> none;
    std::unique_ptr<AudioFrame> current = StepFrame(FrameStep::FirstFrame, none, false);
    for (int step = 0; current && current->Header().BitRate() <= kLowRateWalk && step < kMaxWalkSteps; ++step)
        current = StepFrame(FrameStep::NextFrame, current, true);
    if (!current)
        return false;
    m_bytesPerSecond = current->Header().BitRate() / 8;
    return true;
}

uint32_t GetEstimatedLength(const QString& path)
{
    return EstimatedLength(AudioFileScan(path));
}

LengthEstimate EstimateLength(const QString& path)
{
    LengthEstimate estimate;
    try {
        estimate.seconds = EstimatedLength(AudioFileScan(path, &estimate.tagErrors));
    } catch (const MpaException& e) {
        estimate.error = e.GetErrorLine();
    }
    return estimate;
}

uint32_t EstimatedLength(const AudioFileScan& scan)
{
    // Guards the division and the unsigned subtraction. The quotient is rounded down: 4191999
    // bytes at 16000 per second give 261.
    if (scan.BytesPerSecond() == 0 || scan.End() < scan.Begin())
        return 0;
    return (scan.End() - scan.Begin()) / scan.BytesPerSecond();
}
