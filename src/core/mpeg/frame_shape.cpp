/*
 * Reduces frame headers to the fields that identify their stream, and recognises the markers that
 * open tags.
 */
#include "core/mpeg/frame_shape.h"

#include <cstring>

namespace frame_shape {

std::optional<FrameHeader> HeaderAt(const uint8_t* p)
{
    // Decode does not look at the sync bits, so they are checked first.
    return FrameHeader::HasSync(p) ? FrameHeader::Decode(p) : std::nullopt;
}

Shape ShapeOf(const FrameHeader& h)
{
    return {h.VersionCode(), h.LayerIndex(), h.SamplingRate(), h.ChannelMode() == 3, h.FreeFormat()};
}

std::optional<Shape> ShapeAt(const uint8_t* p)
{
    const auto header = HeaderAt(p);
    return header ? std::optional(ShapeOf(*header)) : std::nullopt;
}

bool StartsTag(const uint8_t* p, size_t left)
{
    // The length test comes first so that memcmp stays within the readable bytes.
    auto is = [&](const char* marker, size_t n) { return left >= n && std::memcmp(p, marker, n) == 0; };
    return is("TAG", 3) || is("ID3", 3) || is("APETAGEX", 8) || is("LYRICSBEGIN", 11);
}

}  // namespace frame_shape
