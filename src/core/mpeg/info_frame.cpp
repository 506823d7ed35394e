/*
 * Reads and rewrites the LAME fields of an Info frame in memory. TagAt is the gate: GaplessOf and
 * Describe go on only from the identifier offset it returns, and Delay goes through GaplessOf.
 * Describe makes its checks before its first write, so a false return leaves the frame as it was.
 * Its writes end with the tag's own CRC, which covers the fields before it.
 */
#include "core/mpeg/info_frame.h"

#include "core/mpeg/frame_header.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace info_frame {

namespace {

void PutBigEndian(uint8_t* p, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i, value >>= 8)
        p[i] = uint8_t(value);
}

// Offsets from the "Info" or "Xing" identifier when all four fields are present, as the LAME
// tag has them.
constexpr size_t kFlags = 4;
constexpr size_t kFrames = 8;
constexpr size_t kBytes = 12;
constexpr size_t kToc = 16;
// Three bytes hold two 12-bit numbers, delay first: 24 04 A8 is a delay of 0x240 (576) and a
// padding of 0x4A8 (1192).
constexpr size_t kDelayPadding = 141;
constexpr size_t kMusicLength = 148;
constexpr size_t kMusicCrc = 152;
constexpr size_t kTagCrc = 154;

}  // namespace

// Passing the result for one piece as crc goes on with the next piece, as if both were one run of
// bytes.
uint16_t Crc16(std::span<const uint8_t> bytes, uint16_t crc)
{
    // A byte at a time: what eight steps of the polynomial (0xA001, reflected) do to each value.
    static constexpr std::array<uint16_t, 256> kTable = [] {
        std::array<uint16_t, 256> table{};
        for (unsigned v = 0; v < 256; ++v) {
            unsigned c = v;
            for (int i = 0; i < 8; ++i)
                c = (c & 1) ? (c >> 1 ^ 0xA001) : (c >> 1);
            table[v] = uint16_t(c);
        }
        return table;
    }();
    for (const uint8_t b : bytes)
        crc = uint16_t(crc >> 8 ^ kTable[(crc ^ b) & 0xFF]);
    return crc;
}

// Where the identifier of an Info/LAME frame with every field is; nothing in another frame.
std::optional<size_t> TagAt(std::span<const uint8_t> frame)
{
    if (frame.size() < 4)
        return std::nullopt;
    const std::optional<FrameHeader> h = FrameHeader::Decode(frame.data());
    if (!h || h->CrcProtected())
        return std::nullopt;
    // An MPEG-1 stereo frame has 32 bytes of side information, so the identifier is at 36 and the
    // frame needs at least 36 + 156 = 192 bytes.
    const size_t id = 4 + h->SideInformationBytes();
    if (frame.size() < id + kTagCrc + 2)
        return std::nullopt;
    const uint8_t* t = frame.data() + id;
    // The low four flag bits must all be set: a field left out would move those after it, and the
    // fixed offsets would no longer hold.
    if ((std::memcmp(t, "Info", 4) != 0 && std::memcmp(t, "Xing", 4) != 0) || (t[kFlags + 3] & 0x0F) != 0x0F
        || std::memcmp(t + 120, "LAME", 4) != 0)
        return std::nullopt;
    return id;
}

std::optional<Gapless> GaplessOf(std::span<const uint8_t> frame)
{
    const std::optional<size_t> id = TagAt(frame);
    if (!id)
        return std::nullopt;
    const uint8_t* t = frame.data() + *id;
    const uint8_t* d = t + kDelayPadding;
    return Gapless{int64_t(t[kFrames]) << 24 | int64_t(t[kFrames + 1]) << 16 | int64_t(t[kFrames + 2]) << 8
                       | int64_t(t[kFrames + 3]),
                   int64_t(d[0]) << 4 | d[1] >> 4, int64_t(d[1] & 0x0F) << 8 | d[2]};
}

int64_t Delay(std::span<const uint8_t> frame)
{
    const std::optional<Gapless> gapless = GaplessOf(frame);
    return gapless ? gapless->delay : -1;
}

bool Describe(std::vector<uint8_t>& frame, const Stream& stream)
{
    const std::optional<size_t> tagAt = TagAt(frame);
    if (!tagAt)
        return false;
    const size_t id = *tagAt;
    uint8_t* t = frame.data() + id;
    const uint64_t total = uint64_t(frame.size()) + stream.frames.size();
    // The tag has 32 bits for each count and 12 for the padding; a larger value would be cut
    // without notice.
    if (total > UINT32_MAX || stream.padding > 0xFFF || stream.frameStarts.size() > UINT32_MAX)
        return false;
    const auto count = uint32_t(stream.frameStarts.size());
    PutBigEndian(t + kFrames, count, 4);
    PutBigEndian(t + kBytes, uint32_t(total), 4);
    // The seek table: where each hundredth of the frames starts, in 256ths of the bytes.
    for (uint32_t i = 0; i < 100; ++i) {
        // Positions count from the Info frame's own start, hence frame.size(). With a 417-byte
        // Info frame and 200 frames of 417 bytes, entry 50 is frame 100: 42117 * 256 / 83817 =
        // 128.
        uint64_t at = 0;
        if (count > 0)
            at = frame.size() + stream.frameStarts[size_t(uint64_t(i) * count / 100)];
        t[kToc + i] = uint8_t(std::min<uint64_t>(at * 256 / total, 255));
    }
    // The upper half of this byte is the low four bits of the delay, which must stay.
    t[kDelayPadding + 1] = uint8_t((t[kDelayPadding + 1] & 0xF0) | stream.padding >> 8);
    t[kDelayPadding + 2] = uint8_t(stream.padding);
    PutBigEndian(t + kMusicLength, uint32_t(total), 4);
    PutBigEndian(t + kMusicCrc, Crc16(stream.frames), 2);
    // Must come last: it covers everything from the frame's first byte up to this field, the music
    // CRC included.
    PutBigEndian(t + kTagCrc, Crc16(std::span<const uint8_t>(frame.data(), id + kTagCrc)), 2);
    return true;
}

}  // namespace info_frame
