/*
 * Tells real MPEG frames from stray sync bytes by following them as a chain: a header gives its
 * frame's length, and another header of the same shape, a tag or the end of the file must lie
 * where that frame ends. FindFirstFrame runs this test at successive offsets of a window that
 * AudioStart has read behind a leading ID3v2 tag. FindRateChange walks on from a known start
 * through a refilled buffer and applies the same test before it believes a new sampling rate. No
 * state outlives a call, apart from the moved read position of the device.
 */
#include "stream_start.h"

#include "frame_header.h"
#include "platform/id3v2_header.h"

#include <cstring>

namespace stream_start {
namespace {

// The fields that stay the same from frame to frame of one stream.
struct Shape {
    int version = 0;
    int layer = 0;
    uint32_t samplingRate = 0;
    // Only mono against the rest is compared, since a stream may switch between stereo and joint
    // stereo from frame to frame.
    bool mono = false;
    bool freeFormat = false;
    bool operator==(const Shape&) const = default;
};

// A frame header at p, free format included.
std::optional<CFrameHeader> HeaderAt(const uint8_t* p)
{
    // Checks no bounds: the callers see to it that four bytes are readable at p.
    return CFrameHeader::HasSync(p) ? CFrameHeader::Decode(p) : std::nullopt;
}

Shape ShapeOf(const CFrameHeader& h)
{
    return {h.VersionCode(), h.LayerIndex(), h.SamplingRate(), h.ChannelMode() == 3, h.FreeFormat()};
}

std::optional<Shape> ShapeAt(const uint8_t* p)
{
    const auto header = HeaderAt(p);
    return header ? std::optional(ShapeOf(*header)) : std::nullopt;
}

// The longest free-format frame: 640 kbit/s at 8 kHz, Layer III of MPEG 2.5.
constexpr uint32_t kMaxFreeFrameBytes = 5760 + 4;

bool StartsTag(const uint8_t* p, size_t left)
{
    // The length is compared first, so a marker cut off by the end of the data is neither matched
    // nor read past.
    auto is = [&](const char* marker, size_t n) { return left >= n && std::memcmp(p, marker, n) == 0; };
    return is("TAG", 3) || is("ID3", 3) || is("APETAGEX", 8) || is("LYRICSBEGIN", 11);
}

// The length of the frame at offset, padding included; 0 when it cannot be told.
uint32_t FrameLength(const uint8_t* data, size_t size, size_t offset, uint32_t& freeLength)
{
    // freeLength is the caller's memory for one chain: 0 until the first free-format frame has
    // been measured, then that frame's length.
    const auto header = HeaderAt(data + offset);
    if (!header)
        return 0;
    if (!header->FreeFormat())
        return header->CalcFrameLength();
    // Free format: the frame runs to the next header of the same stream; later frames of the
    // stream are as long give or take a padding slot.
    if (freeLength == 0) {
        const Shape shape = ShapeOf(*header);
        // When no matching header turns up in range, freeLength stays 0, which the caller takes as
        // a broken chain.
        for (size_t q = offset + 24; q + 4 <= size && q - offset <= kMaxFreeFrameBytes; ++q) {
            if (ShapeAt(data + q) == shape) {
                freeLength = uint32_t(q - offset);
                break;
            }
        }
        return freeLength;
    }
    const uint32_t slot = header->SlotBytes();
    // The measured frame may or may not have been padded, so its neighbours differ by a slot
    // either way: with 417 measured and a slot of 1, the lengths tried are 417, 418 and 416.
    for (uint32_t length : {freeLength, freeLength + slot, freeLength - slot}) {
        if (offset + length + 4 <= size && ShapeAt(data + offset + length))
            return length;
    }
    // No header follows at these lengths, as at the last frame; the measured length still lets the
    // caller look for a tag or the end there.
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
        // Tested before the length is taken, so the fourth frame needs only a matching header and
        // may itself run past the window.
        if (frames >= kFramesInARow)
            return true;
        const uint32_t length = FrameLength(data, size, p, freeLength);
        if (length < 4)
            return false;
        const size_t next = p + length;
        // A frame that ends exactly with the data closes the stream only if the file ends there
        // too; otherwise the window has merely cut the chain off.
        if (next == size)
            return wholeRest;
        if (next > size)
            return false;
        // A tag ends the stream, so even a single frame in front of one is enough.
        if (StartsTag(data + next, size - next))
            return true;
        if (next + 4 > size)
            return false;
        // An absent header compares unequal as well, so this covers both no frame and a frame of
        // another stream.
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
    // Also turns away an empty file, where both sides are 0.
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
    const auto first = HeaderAt(data);
    if (!first || first->FreeFormat())
        return std::nullopt;

    qsizetype at = 0;
    for (;;) {
        // Drops the bytes already walked and reads on, so at starts again from 0. data has to be
        // fetched anew because the buffer may have moved.
        if (!atEnd && buffer.size() - at < kLookAhead) {
            buffer.remove(0, at);
            at = 0;
            const QByteArray more = in.read(kWindowBytes);
            atEnd = more.size() < qsizetype(kWindowBytes);
            buffer += more;
            data = reinterpret_cast<const uint8_t*>(buffer.constData());
        }
        // Reached only at the end of the file, since the refill above keeps far more than four
        // bytes ahead until then.
        if (at + 4 > buffer.size())
            return std::nullopt;
        const auto header = HeaderAt(data + at);
        if (!header || header->FreeFormat()) {
            ++at;
            continue;
        }
        // A differing rate in one header proves nothing; only a chain that holds from here on
        // counts as a change.
        if (header->SamplingRate() != first->SamplingRate()
            && StreamStartsAt(data, size_t(buffer.size()), size_t(at), atEnd))
            return RateChange{first->SamplingRate(), header->SamplingRate()};
        const uint32_t length = header->CalcFrameLength();
        // A frame of the stream is stepped over whole; anything else a byte at a time.
        at += ShapeOf(*header) == ShapeOf(*first) && length >= 4 ? qsizetype(length) : 1;
    }
}

}  // namespace stream_start
