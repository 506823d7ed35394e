#include "core/mpeg/stream_split.h"

#include "core/mpeg/frame_header.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <utility>

namespace stream_split {
namespace {

constexpr qint64 kReadBytes = 256 * 1024;
// A frame count beyond this (days of audio) is one a decoder may take for "unknown".
constexpr uint32_t kMostFrames = 1u << 24;

uint32_t Be32(const char* p)
{
    return uint32_t(uchar(p[0])) << 24 | uint32_t(uchar(p[1])) << 16 | uint32_t(uchar(p[2])) << 8 | uchar(p[3]);
}

void PutBe32(char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char(v >> (24 - 8 * i));
}

// Where a decoder looks for "Xing" or "Info" in a first frame, counted from after the header:
// past the side information, whose bytes (but for a checksum) are all zero in such a frame.
int TagOffset(const FrameHeader& h)
{
    return int(h.SideInformationBytes());
}

bool IsInfoFrame(const QByteArray& frame, const FrameHeader& h)
{
    const char* body = frame.constData() + 4;
    const int at = TagOffset(h);
    if (frame.size() - 4 < at + 8)
        return false;
    for (int i = 2; i < at; ++i)
        if (body[i] != 0)
            return false;
    return std::memcmp(body + at, "Info", 4) == 0 || std::memcmp(body + at, "Xing", 4) == 0;
}

// The Info frame as the second decoder gets it: the stream's frame count less the frames it
// does not see. False when the count cannot be lowered so (the stream says it ends before the
// cut); a frame without a count is left as it is.
bool LowerFrameCount(QByteArray& frame, const FrameHeader& h, int64_t leadFrame, int64_t cutFrame)
{
    char* tag = frame.data() + 4 + TagOffset(h);
    if ((Be32(tag + 4) & 1) == 0)
        return true;
    if (frame.size() < 4 + TagOffset(h) + 12)
        return false;
    const uint32_t frames = Be32(tag + 8);
    if (frames > kMostFrames || int64_t(frames) <= cutFrame + kLeadInFrames)
        return false;
    PutBe32(tag + 8, uint32_t(frames - uint32_t(leadFrame)));
    return true;
}

}  // namespace

std::optional<Split> FindSplit(QIODevice& in, qint64 audioStart, qint64 fileSize,
                               const std::function<bool()>& stopped)
{
    if (fileSize - audioStart < kLeastBytes || !in.seek(audioStart))
        return std::nullopt;
    const qint64 middle = audioStart + (fileSize - audioStart) / 2;
    QByteArray buffer;      // file bytes from bufferStart
    qint64 bufferStart = audioStart;
    // The bytes [at, at + n) in buffer, reading on as needed; null past the end of the file.
    auto bytesAt = [&](qint64 at, qint64 n) -> const char* {
        while (at + n > bufferStart + buffer.size()) {
            if (stopped())
                return nullptr;
            // What lies before at is done with; the file is read on from the buffer's end.
            const qint64 drop = std::clamp<qint64>(at - bufferStart, 0, buffer.size());
            buffer.remove(0, drop);
            bufferStart += drop;
            const QByteArray more = in.read(kReadBytes);
            if (more.isEmpty())
                return nullptr;
            buffer.append(more);
        }
        return buffer.constData() + (at - bufferStart);
    };

    std::optional<FrameHeader> first;
    Split split;
    std::deque<std::pair<int64_t, qint64>> recent;  // the last frames: number, offset
    int64_t number = 0;
    for (qint64 at = audioStart;; ) {
        const char* p = bytesAt(at, 4);
        if (!p || !FrameHeader::HasSync(reinterpret_cast<const uint8_t*>(p)))
            return std::nullopt;
        const auto header = FrameHeader::Decode(reinterpret_cast<const uint8_t*>(p));
        if (!header || header->VersionCode() != 3 || header->LayerIndex() != 2 || header->FreeFormat())
            return std::nullopt;
        const uint32_t length = header->CalcFrameLength();
        if (!first) {
            first = header;
            const char* frame = bytesAt(at, length);
            if (!frame)
                return std::nullopt;
            const QByteArray bytes(frame, length);
            if (IsInfoFrame(bytes, *header)) {
                split.infoFrame = bytes;
                at += length;
                continue;
            }
        } else if (header->SamplingRate() != first->SamplingRate()
                   || (header->ChannelMode() == 3) != (first->ChannelMode() == 3)) {
            return std::nullopt;
        }
        recent.emplace_back(number, at);
        if (recent.size() > size_t(kLeadInFrames + 8))
            recent.pop_front();
        if (at >= middle)
            break;
        at += length;
        ++number;
    }
    split.cutFrame = number;
    split.leadFrame = (number - kLeadInFrames) / 4 * 4;
    split.samplesPerFrame = first->SamplesPerFrame();
    if (split.leadFrame < 4 * kLeadInFrames)
        return std::nullopt;
    for (const auto& [n, offset] : recent)
        if (n == split.leadFrame)
            split.leadOffset = offset;
    if (split.leadOffset == 0)
        return std::nullopt;
    if (!split.infoFrame.isEmpty() && !LowerFrameCount(split.infoFrame, *first, split.leadFrame, split.cutFrame))
        return std::nullopt;
    return split;
}

}  // namespace stream_split
