/*
 * Takes Layer III frames out of the bit reservoir and lays them into it again. Split first cuts
 * each frame into its head and its area, joining the areas end to end, then copies each main data
 * out of the joined bytes by its pointer. Pack and FreeBefore both place main data through Layout,
 * so the reservoir one reports is the one the other leaves. Starts and ends of main data are
 * offsets in the joined areas, not in the stream with its headers.
 */
#include "core/mpeg/reservoir.h"

#include "core/mpeg/frame_header.h"

#include <algorithm>
#include <cstring>

namespace reservoir {

namespace {

constexpr size_t kHeaderBytes = 4;

// Reads bits from the most significant one on.
struct Bits {
    const uint8_t* bytes;
    size_t at = 0;
    // Also used to skip more than 32 bits: the older ones drop out of v, which is harmless as the
    // result is then unused, and at still moves by n.
    uint32_t Take(int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i, ++at)
            v = v << 1 | uint32_t(bytes[at / 8] >> (7 - at % 8) & 1);
        return v;
    }
};

bool Mpeg1(const std::vector<uint8_t>& head)
{
    // Both version bits set mean MPEG-1, whose side information differs in its widths from that of
    // MPEG-2 and 2.5.
    return (head[1] & 0x18) == 0x18;
}

// The bits the granules code, read from the side information after the 4-byte header.
uint32_t MainDataBits(const uint8_t* sideInfo, bool mpeg1, int channels)
{
    Bits bits{sideInfo};
    bits.Take(mpeg1 ? 9 : 8);                                    // main_data_begin
    bits.Take(mpeg1 ? (channels == 1 ? 5 : 3) : channels == 1 ? 1 : 2);  // private bits
    if (mpeg1)
        bits.Take(4 * channels);  // scfsi
    const int granules = mpeg1 ? 2 : 1;
    // With these widths the side information comes out whole: MPEG-1 stereo has 9 + 3 + 8 + 4 * 59
    // = 256 bits, or 32 bytes, and MPEG-2 mono 8 + 1 + 63 = 72 bits, or 9 bytes.
    const int rest = mpeg1 ? 59 - 12 : 63 - 12;  // a granule's channel after part2_3_length
    uint32_t total = 0;
    for (int g = 0; g < granules; ++g)
        for (int c = 0; c < channels; ++c) {
            total += bits.Take(12);
            bits.Take(rest);
        }
    return total;
}

// Frame i's bytes for main data begin at areaStarts[i] in the stream of all such bytes.
std::vector<uint64_t> AreaStarts(std::span<const Frame> frames)
{
    std::vector<uint64_t> starts;
    starts.reserve(frames.size() + 1);
    uint64_t at = 0;
    for (const Frame& f : frames) {
        starts.push_back(at);
        at += f.Room();
    }
    // The extra element is the total, so areas[i + 1] is the end of frame i's area for the last
    // frame too.
    starts.push_back(at);
    return starts;
}

// Lays the main data out as early as each pointer reaches; calls place(i, start) for each
// frame and returns false at the first that does not fit.
template <typename Place>
bool Layout(std::span<const Frame> frames, const std::vector<uint64_t>& areas, Place place)
{
    uint64_t end = 0;  // of the main data so far
    for (size_t i = 0; i < frames.size(); ++i) {
        // The min keeps the unsigned subtraction from wrapping near the start, where fewer bytes
        // lie behind than the pointer could span.
        const uint64_t reach = areas[i] - std::min<uint64_t>(areas[i], frames[i].MostBegin());
        // Main data may not overlap. With areas of 381 bytes and 300 bytes of main data each,
        // frame 1 starts at 300, a pointer of 81, and frame 2 at 600, a pointer of 162.
        const uint64_t start = std::max(end, reach);
        end = start + frames[i].mainData.size();
        if (end > areas[i + 1] || !place(i, start))
            return false;
    }
    return true;
}

}  // namespace

uint32_t Frame::MainDataBegin() const
{
    // MPEG-1 has nine bits, the last being the top bit of the next byte: 28 80 is 40 * 2 + 1 = 81.
    // The side information must follow the header directly, which holds as Split refuses frames
    // with a CRC.
    return Mpeg1(head) ? uint32_t(head[4]) << 1 | head[5] >> 7 : head[4];
}

uint32_t Frame::MostBegin() const
{
    return Mpeg1(head) ? 511 : 255;
}

std::optional<std::vector<Frame>> Split(std::span<const uint8_t> stream)
{
    std::vector<Frame> frames;
    std::vector<uint8_t> area;  // every frame's bytes after its side information
    std::vector<uint64_t> starts;
    std::vector<uint32_t> bits;
    size_t at = 0;
    while (at < stream.size()) {
        if (stream.size() - at < kHeaderBytes)
            return std::nullopt;
        const uint8_t* p = stream.data() + at;
        const std::optional<FrameHeader> h = FrameHeader::Decode(p);
        if (!FrameHeader::HasSync(p) || !h || h->LayerIndex() != 2 || h->CrcProtected() || h->FreeFormat())
            return std::nullopt;
        const uint32_t length = h->CalcFrameLength();
        const size_t headBytes = kHeaderBytes + h->SideInformationBytes();
        // The first test also keeps the area from having a negative size and makes each round of
        // the loop move on.
        if (length < headBytes || stream.size() - at < length)
            return std::nullopt;
        Frame f;
        f.head.assign(p, p + headBytes);
        f.length = length;
        bits.push_back(MainDataBits(p + kHeaderBytes, h->VersionCode() == 3, h->ChannelMode() == 3 ? 1 : 2));
        starts.push_back(area.size());
        area.insert(area.end(), p + headBytes, p + length);
        frames.push_back(std::move(f));
        at += length;
    }
    // A second pass, because area must be complete: its size is then the final bound, and growing
    // it would invalidate the iterators used here.
    for (size_t i = 0; i < frames.size(); ++i) {
        const uint32_t back = frames[i].MainDataBegin();
        const uint64_t bytes = (uint64_t(bits[i]) + 7) / 8;
        // The pointer is tested first, as starts[i] - back would wrap if it reached before the
        // stream.
        if (back > starts[i] || starts[i] - back + bytes > area.size())
            return std::nullopt;
        const auto from = area.begin() + ptrdiff_t(starts[i] - back);
        frames[i].mainData.assign(from, from + ptrdiff_t(bytes));
    }
    return frames;
}

std::optional<std::vector<uint8_t>> Pack(std::span<const Frame> frames)
{
    // No frames give a single start of 0 and so an empty stream, not a failure.
    const std::vector<uint64_t> areas = AreaStarts(frames);
    std::vector<uint8_t> area(areas.back(), 0);  // what no frame takes stays zero
    std::vector<uint32_t> begins(frames.size());
    const bool fits = Layout(frames, areas, [&](size_t i, uint64_t start) {
        // Cannot wrap or exceed MostBegin: Layout keeps start between the pointer's reach and
        // areas[i].
        begins[i] = uint32_t(areas[i] - start);
        std::copy(frames[i].mainData.begin(), frames[i].mainData.end(), area.begin() + ptrdiff_t(start));
        return true;
    });
    if (!fits)
        return std::nullopt;
    std::vector<uint8_t> out;
    out.reserve(area.size() + frames.size() * 40);
    for (size_t i = 0; i < frames.size(); ++i) {
        // A copy, so the caller's frames keep their old pointers.
        std::vector<uint8_t> head = frames[i].head;
        if (Mpeg1(head)) {
            head[4] = uint8_t(begins[i] >> 1);
            // Only the top bit belongs to the pointer; the other seven are side information to be
            // kept.
            head[5] = uint8_t((head[5] & 0x7F) | (begins[i] & 1) << 7);
        } else {
            head[4] = uint8_t(begins[i]);
        }
        out.insert(out.end(), head.begin(), head.end());
        // This slice goes out by position and may hold main data of later frames.
        out.insert(out.end(), area.begin() + ptrdiff_t(areas[i]), area.begin() + ptrdiff_t(areas[i + 1]));
    }
    return out;
}

std::vector<uint32_t> FreeBefore(std::span<const Frame> frames)
{
    const std::vector<uint64_t> areas = AreaStarts(frames);
    std::vector<uint32_t> free;
    free.reserve(frames.size() + 1);
    // Tracks Layout's end from outside; when frame i is placed it still holds the end of the main
    // data before it.
    uint64_t end = 0;
    const bool fits = Layout(frames, areas, [&](size_t i, uint64_t start) {
        free.push_back(uint32_t(std::min<uint64_t>(areas[i] - std::min(areas[i], end), frames[i].MostBegin())));
        end = start + frames[i].mainData.size();
        return true;
    });
    // With no frames the total is 0, so the one element is 0 whatever the cap.
    if (fits)
        free.push_back(uint32_t(std::min<uint64_t>(areas.back() - end, frames.empty() ? 511 : frames.back().MostBegin())));
    return free;
}

}  // namespace reservoir
