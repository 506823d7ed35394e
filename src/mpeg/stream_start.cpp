#include "stream_start.h"

#include "frame_header.h"
#include "mpa_exception.h"

#include <cstring>

namespace stream_start {
namespace {

// The fields that stay the same from frame to frame of one stream.
struct Shape {
    int version = 0;
    int layer = 0;
    int samplingIndex = 0;
    bool mono = false;
    bool operator==(const Shape&) const = default;
};

// A plausible header at p: sync, no reserved version, layer, rate or emphasis.
std::optional<Shape> ShapeAt(const uint8_t* p)
{
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return std::nullopt;
    const int version = (p[1] >> 3) & 3;
    const int layer = (p[1] >> 1) & 3;
    const int bitRateIndex = p[2] >> 4;
    const int samplingIndex = (p[2] >> 2) & 3;
    if (version == 1 || layer == 0 || bitRateIndex == 15 || samplingIndex == 3 || (p[3] & 3) == 2)
        return std::nullopt;
    return Shape{version, layer, samplingIndex, (p[3] >> 6) == 3};
}

bool IsFreeFormat(const uint8_t* p)
{
    return (p[2] >> 4) == 0;
}

// The longest free-format frame: 640 kbit/s at 8 kHz, Layer III of MPEG 2.5.
constexpr uint32_t kMaxFreeFrameBytes = 5760 + 4;

bool StartsTag(const uint8_t* p, size_t left)
{
    auto is = [&](const char* marker, size_t n) { return left >= n && std::memcmp(p, marker, n) == 0; };
    return is("TAG", 3) || is("ID3", 3) || is("APETAGEX", 8) || is("LYRICSBEGIN", 11);
}

// The length of the frame at offset, padding included; 0 when it cannot be told.
uint32_t FrameLength(const uint8_t* data, size_t size, size_t offset, uint32_t& freeLength)
{
    const uint8_t* p = data + offset;
    if (!IsFreeFormat(p)) {
        try {
            return CFrameHeader(p).CalcFrameLength();
        } catch (const CMPAException&) {
            return 0;
        }
    }
    // Free format: the frame runs to the next header of the same stream; later frames of the
    // stream are as long give or take a padding slot.
    if (freeLength == 0) {
        const Shape shape = *ShapeAt(p);
        for (size_t q = offset + 24; q + 4 <= size && q - offset <= kMaxFreeFrameBytes; ++q) {
            const auto next = ShapeAt(data + q);
            if (next && *next == shape && IsFreeFormat(data + q)) {
                freeLength = uint32_t(q - offset);
                break;
            }
        }
        return freeLength;
    }
    const uint32_t slot = ((p[1] >> 1) & 3) == 3 ? 4 : 1;  // Layer I counts in 4-byte slots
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
        const auto nextShape = ShapeAt(data + next);
        if (!nextShape || !(*nextShape == *shape) || IsFreeFormat(data + next) != IsFreeFormat(data + offset))
            return false;
        p = next;
    }
}

uint32_t SamplingRate(const Shape& shape)
{
    static constexpr uint32_t kRates[4][3] = {
        {11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
    return kRates[shape.version][shape.samplingIndex];
}

}  // namespace

uint64_t Id3v2TagSize(const QByteArray& head)
{
    if (head.size() < 10 || !head.startsWith("ID3"))
        return 0;
    const auto* b = reinterpret_cast<const uint8_t*>(head.constData());
    if (b[3] == 0xFF || b[4] == 0xFF || ((b[6] | b[7] | b[8] | b[9]) & 0x80) != 0)
        return 0;
    const uint64_t body = uint64_t(b[6]) << 21 | uint64_t(b[7]) << 14 | uint64_t(b[8]) << 7 | b[9];
    const bool footer = (b[5] & 0x10) != 0;
    return 10 + body + (footer ? 10 : 0);
}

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
    const uint64_t tag = Id3v2TagSize(in.read(10));
    if (tag >= uint64_t(in.size()) || !in.seek(qint64(tag)))
        return std::nullopt;
    const QByteArray window = in.read(kWindowBytes);
    const bool wholeRest = qint64(tag) + window.size() >= in.size();
    const auto first = FindFirstFrame(window, wholeRest);
    if (!first)
        return std::nullopt;
    return qint64(tag) + *first;
}

std::optional<RateChange> FindRateChange(QIODevice& in, qint64 start)
{
    constexpr qint64 kLookAhead = 64 * 1024;  // enough for kFramesInARow frames of any size
    if (!in.seek(start))
        return std::nullopt;
    QByteArray buffer = in.read(kWindowBytes);
    bool atEnd = buffer.size() < qsizetype(kWindowBytes);
    const auto* data = reinterpret_cast<const uint8_t*>(buffer.constData());
    if (buffer.size() < 4)
        return std::nullopt;
    const auto first = ShapeAt(data);
    if (!first || IsFreeFormat(data))
        return std::nullopt;

    qsizetype at = 0;
    for (;;) {
        if (!atEnd && buffer.size() - at < kLookAhead) {
            buffer.remove(0, at);
            at = 0;
            const QByteArray more = in.read(kWindowBytes);
            atEnd = more.size() < qsizetype(kWindowBytes);
            buffer += more;
            data = reinterpret_cast<const uint8_t*>(buffer.constData());
        }
        if (at + 4 > buffer.size())
            return std::nullopt;
        const auto shape = ShapeAt(data + at);
        if (!shape || IsFreeFormat(data + at)) {
            ++at;
            continue;
        }
        if (SamplingRate(*shape) != SamplingRate(*first)
            && StreamStartsAt(data, size_t(buffer.size()), size_t(at), atEnd))
            return RateChange{SamplingRate(*first), SamplingRate(*shape)};
        uint32_t length = 0;
        try {
            length = CFrameHeader(data + at).CalcFrameLength();
        } catch (const CMPAException&) {
        }
        // A frame of the stream is stepped over whole; anything else a byte at a time.
        at += *shape == *first && length >= 4 ? qsizetype(length) : 1;
    }
}

}  // namespace stream_start
