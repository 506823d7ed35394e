#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

/// Layer III frames taken apart into what each owns, and laid out again as one stream. A frame's
/// main data may begin in the frames before it (the bit reservoir): main_data_begin says how many
/// bytes back, at most 511 in MPEG-1 and 255 in MPEG-2 and 2.5. Frames from two encodings can
/// only follow each other once every pointer is rewritten for the stream they end up in.
namespace reservoir {

/// One frame: its header, side information (main_data_begin included) and the main data its
/// granules code, in the bytes part2_3_length counts, rounded up to a whole byte.
struct Frame {
    std::vector<uint8_t> head;      // header and side information
    std::vector<uint8_t> mainData;  // the frame's own bits, wherever they were stored
    uint32_t length = 0;            // bytes of the whole frame, padding included
    uint32_t MainDataBegin() const;
    /// The bytes the frame carries for main data: its length less its header and side information.
    uint32_t Room() const { return length - uint32_t(head.size()); }
    /// The largest main_data_begin the frame's version allows.
    uint32_t MostBegin() const;
};

/// The frames of a Layer III stream without CRC (all frames of one rate and version), or
/// nothing when the bytes are not one: a frame cut short, a pointer before the stream's start,
/// a main data larger than the bytes there are.
std::optional<std::vector<Frame>> Split(std::span<const uint8_t> stream);

/// The bytes of frames laid out with each main data as early as its pointer can reach, so that
/// every frame has the most reservoir the frames before it leave; nothing when some frame's main
/// data does not fit before its end.
std::optional<std::vector<uint8_t>> Pack(std::span<const Frame> frames);

/// The reservoir each frame finds when the frames are packed so, from the first: element i is
/// the main_data_begin frame i could be given at most; one more element for a frame after them.
/// Stops, shorter, at a frame that does not fit.
std::vector<uint32_t> FreeBefore(std::span<const Frame> frames);

}  // namespace reservoir
