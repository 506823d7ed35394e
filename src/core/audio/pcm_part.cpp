/*
 * Presents a stretch of a PcmSource as a source whose own frame 0 is the start of the stretch.
 * PartOf converts the part's time units to frames and wraps the source in a PartSource, which
 * shifts seeks by the start and cuts reads at the end; a whole part comes back unwrapped. The
 * inner position must agree with m_at, so PartOf rewinds before handing the wrapper out.
 */
#include "core/audio/pcm_part.h"

#include <algorithm>

namespace platform {

namespace {

class PartSource : public PcmSource {
public:
    PartSource(std::unique_ptr<PcmSource> source, int64_t first, int64_t end)
        : m_source(std::move(source)), m_first(first), m_end(end), m_at(first)
    {
    }
    int Rate() const override { return m_source->Rate(); }
    int Channels() const override { return m_source->Channels(); }
    int64_t Frames() const override { return m_end - m_first; }
    int64_t Read(int16_t* buffer, int64_t frames) override
    {
        const int64_t n = m_source->Read(buffer, std::min(frames, m_end - m_at));
        if (n > 0)
            m_at += n;
        return n;
    }
    bool Rewind() override { return Seek(0); }
    bool Seek(int64_t frame) override
    {
        // Frames outside the part are clamped, not refused: in a part from 1000 to 5000, seeking
        // to 9000 goes to 5000, its end.
        const int64_t at = m_first + std::clamp<int64_t>(frame, 0, Frames());
        if (!m_source->Seek(at))
            return false;
        m_at = at;
        return true;
    }

private:
    std::unique_ptr<PcmSource> m_source;
    const int64_t m_first;
    const int64_t m_end;
    int64_t m_at;
};

}  // namespace

Result<std::unique_ptr<PcmSource>> PartOf(std::unique_ptr<PcmSource> source, const PlayedPart& part)
{
    using Opened = Result<std::unique_ptr<PcmSource>>;
    if (part.Whole())
        return Opened(std::move(source));
    // Cut where a conversion cuts it: at the source's own rate, rounded down.
    const int64_t rate = source->Rate();
    const int64_t frames = source->Frames();
    const int64_t per = std::max<int64_t>(part.perSecond, 1);
    // Multiplying first keeps the precision: 150 units of 1/75 second at 44100 Hz give 6615000 /
    // 75 = 88200.
    const int64_t first = part.first * rate / per;
    const int64_t end = part.end < 0 ? frames : std::min(part.end * rate / per, frames);
    if (first >= end)
        return Opened::Failed(QStringLiteral("the part starts past the end of the file"));
    auto cut = std::make_unique<PartSource>(std::move(source), first, end);
    if (!cut->Rewind())
        return Opened::Failed(QStringLiteral("the file cannot be read from the part's start"));
    return Opened(std::unique_ptr<PcmSource>(std::move(cut)));
}

}  // namespace platform
