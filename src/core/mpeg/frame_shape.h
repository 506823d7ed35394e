#pragma once

#include "core/mpeg/frame_header.h"

#include <cstddef>
#include <cstdint>
#include <optional>

/// What frames of one stream share, and the small checks that tell a stream from bytes that
/// only look like frames.
namespace frame_shape {

/// The fields that stay the same from frame to frame of one stream.
struct Shape {
    int version = 0;
    int layer = 0;
    uint32_t samplingRate = 0;
    bool mono = false;
    bool freeFormat = false;
    bool operator==(const Shape&) const = default;
};

/// A frame header at p (4 bytes readable), free format included.
std::optional<FrameHeader> HeaderAt(const uint8_t* p);
Shape ShapeOf(const FrameHeader& h);
std::optional<Shape> ShapeAt(const uint8_t* p);

/// Whether a tag (ID3v1, ID3v2, APE, Lyrics3) starts at p, left bytes readable.
bool StartsTag(const uint8_t* p, size_t left);

}  // namespace frame_shape
