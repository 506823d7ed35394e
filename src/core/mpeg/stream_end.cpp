#include "core/mpeg/stream_end.h"

#include "core/mpeg/audio_file_reader.h"
#include "core/mpeg/frame_shape.h"
#include "core/mpeg/mpa_exception.h"
#include "core/mpeg/stream_start.h"
#include "core/mpeg/tag_list.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <climits>

namespace stream_end {
namespace {

using frame_shape::Shape;

constexpr qint64 kTailBytes = 64 * 1024;
constexpr qint64 kChunkBytes = 1024 * 1024;

// A window on the bytes before limit, read a megabyte at a time as the walk moves on.
class Bytes {
public:
    Bytes(QIODevice& in, qint64 limit) : m_in(in), m_limit(limit) {}

    // The bytes from pos on with at least count of them readable, or null when fewer are left
    // before limit (or the file holds fewer).
    const uint8_t* At(qint64 pos, qint64 count)
    {
        if (pos < 0 || pos + count > m_limit)
            return nullptr;
        if (pos < m_base || pos + count > m_base + m_data.size()) {
            if (!m_in.seek(pos))
                return nullptr;
            m_base = pos;
            m_data = m_in.read(std::min(std::max(count, kChunkBytes), m_limit - pos));
            if (m_data.size() < count)
                return nullptr;
        }
        return reinterpret_cast<const uint8_t*>(m_data.constData()) + (pos - m_base);
    }

private:
    QIODevice& m_in;
    const qint64 m_limit;
    qint64 m_base = 0;
    QByteArray m_data;
};

// The length of a frame of the stream at pos; 0 when none is there.
uint32_t StreamFrameAt(Bytes& bytes, qint64 pos, const Shape& shape)
{
    const uint8_t* p = bytes.At(pos, 4);
    if (!p)
        return 0;
    const auto header = frame_shape::HeaderAt(p);
    if (!header || frame_shape::ShapeOf(*header) != shape)
        return 0;
    const uint32_t length = header->CalcFrameLength();
    return length >= 4 ? length : 0;
}

// Frames of the stream one after another from pos, up to enough of them.
struct Run {
    int frames = 0;
    bool reachesLimit = false;  // the last one ends at limit or is cut short by it
};

Run RunFrom(Bytes& bytes, qint64 pos, qint64 limit, const Shape& shape, int enough)
{
    Run run;
    while (run.frames < enough) {
        const uint32_t length = StreamFrameAt(bytes, pos, shape);
        if (length == 0)
            return run;
        ++run.frames;
        if (pos + length >= limit) {
            run.reachesLimit = true;
            return run;
        }
        pos += length;
    }
    return run;
}

bool SyncAt(Bytes& bytes, qint64 pos)
{
    const uint8_t* p = bytes.At(pos, 2);
    return p && FrameHeader::HasSync(p);
}

// Whether the last 64 KiB hold frames that run to limit: then the whole file need not be read.
bool TailRunsToLimit(Bytes& bytes, qint64 start, qint64 limit, const Shape& shape)
{
    for (qint64 q = std::max(start, limit - kTailBytes); q + 4 <= limit; ++q) {
        if (!SyncAt(bytes, q))
            continue;
        const Run run = RunFrom(bytes, q, limit, shape, INT_MAX);
        if (run.reachesLimit && (q == start || run.frames >= kFramesAfterAGap))
            return true;
    }
    return false;
}

// The first place from pos on where the stream goes on after a gap.
std::optional<qint64> Resync(Bytes& bytes, qint64 pos, qint64 limit, const Shape& shape)
{
    for (qint64 q = pos; q + 4 <= limit; ++q) {
        if (!SyncAt(bytes, q))
            continue;
        const Run run = RunFrom(bytes, q, limit, shape, kFramesAfterAGap);
        if (run.frames >= kFramesAfterAGap || (run.reachesLimit && run.frames >= 2))
            return q;
    }
    return std::nullopt;
}

}  // namespace

StreamEnd FindStreamEnd(QIODevice& in, qint64 start, qint64 limit)
{
    const StreamEnd whole{limit, 0};
    if (start < 0 || start >= limit)
        return whole;
    Bytes bytes(in, limit);
    const uint8_t* first = bytes.At(start, 4);
    const auto header = first ? frame_shape::HeaderAt(first) : std::nullopt;
    if (!header || header->FreeFormat())
        return whole;
    const Shape shape = frame_shape::ShapeOf(*header);
    if (TailRunsToLimit(bytes, start, limit, shape))
        return whole;
    // A start that is no run of frames is no place to judge the rest from.
    const Run opening = RunFrom(bytes, start, limit, shape, kFramesAfterAGap);
    if (opening.reachesLimit || opening.frames < kFramesAfterAGap)
        return whole;
    qint64 pos = start;
    for (;;) {
        while (const uint32_t length = StreamFrameAt(bytes, pos, shape)) {
            if (pos + length >= limit)
                return whole;
            pos += length;
        }
        const std::optional<qint64> next = Resync(bytes, pos + 1, limit, shape);
        if (!next)
            return {pos, limit - pos};
        pos = *next;
    }
}

qint64 AudioLimit(const QString& path)
{
    try {
        uint32_t begin = 0;
        uint32_t end = 0;
        AudioFileReader reader(path, end);
        const MpegTagList tags(reader, begin, end);
        return end;
    } catch (const MpaException&) {  // unreadable, or too large for the analysis: no tags known
        return QFile(path).size();
    }
}

StreamEnd FindStreamEnd(const QString& path, qint64 start)
{
    const qint64 limit = AudioLimit(path);
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return {limit, 0};
    return FindStreamEnd(in, start, limit);
}

qint64 Mp3StreamEnd(const QString& path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return -1;
    const std::optional<qint64> start = stream_start::AudioStart(in);
    if (!start)
        return in.size();
    in.close();
    return FindStreamEnd(path, *start).end;
}

}  // namespace stream_end
