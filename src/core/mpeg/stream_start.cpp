#include "core/mpeg/stream_start.h"

#include "core/mpeg/frame_header.h"
#include "core/mpeg/frame_shape.h"
#include "core/mpeg/id3v2_header.h"


namespace stream_start {
namespace {

using frame_shape::HeaderAt;
using frame_shape::Shape;
using frame_shape::ShapeAt;
using frame_shape::ShapeOf;
using frame_shape::StartsTag;

// Enough bytes after a place for kFramesInARow frames of any size.
constexpr qsizetype kRateLookAhead = 64 * 1024;

// The longest free-format frame: 640 kbit/s at 8 kHz, Layer III of MPEG 2.5.
constexpr uint32_t kMaxFreeFrameBytes = 5760 + 4;

// The length of the frame at offset, padding included; 0 when it cannot be told.
uint32_t FrameLength(const uint8_t* data, size_t size, size_t offset, uint32_t& freeLength)
{
    const auto header = HeaderAt(data + offset);
    if (!header)
        return 0;
    if (!header->FreeFormat())
        return header->CalcFrameLength();
    // Free format: the frame runs to the next header of the same stream; later frames of the
    // stream are as long give or take a padding slot.
    if (freeLength == 0) {
        const Shape shape = ShapeOf(*header);
        for (size_t q = offset + 24; q + 4 <= size && q - offset <= kMaxFreeFrameBytes; ++q) {
            if (ShapeAt(data + q) == shape) {
                freeLength = uint32_t(q - offset);
                break;
            }
        }
        return freeLength;
    }
    const uint32_t slot = header->SlotBytes();
    for (uint32_t length : {freeLength, freeLength + slot, freeLength - slot}) {
        if (offset + length + 4 <= size && ShapeAt(data + offset + length))
            return length;
    }
    return freeLength;
}

bool StreamStartsAt(const uint8_t* data, size_t size, size_t offset, bool wholeRest)
{
    const auto shape = ShapeAt(data + offset);
    if (!shape)
        return false;
    uint32_t freeLength = 0;
    size_t p = offset;
    for (int frames = 1;; ++frames) {
        if (frames >= kFramesInARow)
            return true;
        const uint32_t length = FrameLength(data, size, p, freeLength);
        if (length < 4)
            return false;
        const size_t next = p + length;
        if (next == size)
            return wholeRest;
        if (next > size)
            return false;
        if (StartsTag(data + next, size - next))
            return true;
        if (next + 4 > size)
            return false;
        if (ShapeAt(data + next) != shape)
            return false;
        p = next;
    }
}

}  // namespace

std::optional<uint32_t> FindFirstFrame(const QByteArray& window, bool windowIsWholeRest)
{
    const auto* data = reinterpret_cast<const uint8_t*>(window.constData());
    const size_t size = size_t(window.size());
    for (size_t offset = 0; offset + 4 <= size && offset <= kMaxLeadingJunk; ++offset) {
        if (data[offset] == 0xFF && StreamStartsAt(data, size, offset, windowIsWholeRest))
            return uint32_t(offset);
    }
    return std::nullopt;
}

std::optional<qint64> AudioStart(QIODevice& in)
{
    if (!in.seek(0))
        return std::nullopt;
    const uint64_t tag = platform::LeadingId3v2TagLength(in.read(10));
    if (tag >= uint64_t(in.size()) || !in.seek(qint64(tag)))
        return std::nullopt;
    const QByteArray window = in.read(kWindowBytes);
    const bool wholeRest = qint64(tag) + window.size() >= in.size();
    const auto first = FindFirstFrame(window, wholeRest);
    if (!first)
        return std::nullopt;
    return qint64(tag) + *first;
}

void RateChangeScanner::Feed(const char* data, qsizetype size)
{
    if (!m_walking || size <= 0)
        return;
    // The front is dropped only once it is as large as the look-ahead kept, so that small pieces
    // do not move the kept bytes each time.
    if (m_at >= kRateLookAhead) {
        m_pending.remove(0, m_at);
        m_dropped += m_at;
        m_at = 0;
    }
    m_pending.append(data, size);
    Scan(false);
}

void RateChangeScanner::Finish()
{
    Scan(true);
    m_walking = false;
    m_pending = QByteArray();
}

void RateChangeScanner::Scan(bool atEnd)
{
    if (!m_walking)
        return;
    const auto* data = reinterpret_cast<const uint8_t*>(m_pending.constData());
    const qsizetype size = m_pending.size();
    if (m_firstHeader.isEmpty()) {
        if (size < 4) {
            m_walking = !atEnd;
            return;
        }
        const auto first = HeaderAt(data);
        if (!first || first->FreeFormat()) {
            m_walking = false;
            m_pending = QByteArray();
            return;
        }
        m_firstHeader = m_pending.left(4);
    }
    const FrameHeader first = *HeaderAt(reinterpret_cast<const uint8_t*>(m_firstHeader.constData()));
    const Shape firstShape = ShapeOf(first);
    // A place is decided once kRateLookAhead bytes follow it (room for kFramesInARow frames of
    // any size), or at the end; the answer is then the same however the bytes came.
    while (atEnd || size - m_at >= kRateLookAhead) {
        if (m_at + 4 > size) {
            m_walking = false;
            return;
        }
        const auto header = HeaderAt(data + m_at);
        if (!header || header->FreeFormat()) {
            ++m_at;
            continue;
        }
        if (header->SamplingRate() != first.SamplingRate()
            && StreamStartsAt(data, size_t(size), size_t(m_at), atEnd)) {
            m_change = RateChange{first.SamplingRate(), header->SamplingRate(), m_dropped + m_at};
            m_walking = false;
            m_pending = QByteArray();
            return;
        }
        const uint32_t length = header->CalcFrameLength();
        // A frame of the stream is stepped over whole; anything else a byte at a time.
        m_at += ShapeOf(*header) == firstShape && length >= 4 ? qsizetype(length) : 1;
    }
}

std::optional<RateChange> FindRateChange(QIODevice& in, qint64 start)
{
    if (!in.seek(start))
        return std::nullopt;
    RateChangeScanner scanner;
    while (!scanner.Done()) {
        const QByteArray chunk = in.read(kWindowBytes);
        if (chunk.isEmpty())
            break;
        scanner.Feed(chunk.constData(), chunk.size());
    }
    scanner.Finish();
    return scanner.Change();
}

}  // namespace stream_start
