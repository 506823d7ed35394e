// A part of a source: the frames from one point to another, as a track of an album image.
#include "core/audio/source_decoder.h"

#include <algorithm>
#include <vector>

namespace platform {

namespace {

class RangedDecoder : public SourceDecoder {
public:
    RangedDecoder(std::unique_ptr<SourceDecoder> inner, int64_t first, int64_t end)
        : m_inner(std::move(inner)), m_first(first), m_end(end)
    {
        m_facts = m_inner->Facts();
        const int64_t stated = m_facts.frames;
        const int64_t last = end >= 0 ? end : stated;
        m_facts.frames = last >= 0 ? std::max<int64_t>(last - first, 0) : -1;
    }

    int64_t Read(int32_t* buffer, int64_t frames) override { return ReadAs(buffer, frames); }
    int64_t Read(float* buffer, int64_t frames) override { return ReadAs(buffer, frames); }
    int64_t Read(int16_t* buffer, int64_t frames) override { return ReadAs(buffer, frames); }

    bool Rewind() override
    {
        m_position = 0;
        m_sought = false;
        return m_inner->Rewind();
    }

    bool Seek(int64_t frame) override
    {
        if (frame < 0 || (m_facts.frames >= 0 && frame > m_facts.frames) || !m_inner->Seek(m_first + frame))
            return false;
        m_position = m_first + frame;
        m_sought = true;
        return true;
    }

private:
    // The start is sought once, so that each track of an image decodes only its own part; where
    // the decoder cannot seek there, the frames before it are read from the file's start and let go.
    template <typename Sample>
    int64_t ReadAs(Sample* buffer, int64_t frames)
    {
        if (!m_sought && m_position < m_first) {
            m_sought = true;
            if (m_inner->Seek(m_first))
                m_position = m_first;
            else if (!m_inner->Rewind())
                return Failed(-1);
        }
        const auto channels = size_t(m_facts.channels);
        std::vector<Sample> skipped;
        while (m_position < m_first) {
            const int64_t want = std::min<int64_t>(m_first - m_position, 4096);
            skipped.resize(size_t(want) * channels);
            const int64_t n = m_inner->Read(skipped.data(), want);
            if (n <= 0)
                return Failed(n);
            m_position += n;
        }
        if (m_end >= 0)
            frames = std::min(frames, m_end - m_position);
        if (frames <= 0)
            return 0;
        const int64_t n = m_inner->Read(buffer, frames);
        if (n < 0)
            return Failed(n);
        m_position += n;
        return n;
    }

    int64_t Failed(int64_t n)
    {
        m_error = n < 0 ? m_inner->ErrorText() : QStringLiteral("the file ends before the track starts");
        return -1;
    }

    std::unique_ptr<SourceDecoder> m_inner;
    int64_t m_first;
    int64_t m_end;
    int64_t m_position = 0;  // the frame of the whole file read next
    bool m_sought = false;   // the start was sought, or read up to
};

}  // namespace

std::unique_ptr<SourceDecoder> RangeOf(std::unique_ptr<SourceDecoder> decoder, int64_t first, int64_t end)
{
    return std::make_unique<RangedDecoder>(std::move(decoder), first, end);
}

}  // namespace platform
