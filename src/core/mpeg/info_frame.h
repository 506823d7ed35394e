#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

/// The Info/LAME frame at a stream's start, rewritten to describe another stream than the one
/// it was made for: one joined from parts encoded apart.
namespace info_frame {

/// What the frame tells of the stream after it.
struct Stream {
    std::span<const uint8_t> frames;  // every audio frame after the Info frame, in order
    std::vector<uint32_t> frameStarts;  // offsets in frames of each frame's start
    uint32_t padding = 0;               // samples the encoder added after the audio
};

/// Rewrites an Info/LAME frame in place (frame count, byte count, seek table, padding, the
/// audio's CRC and the tag's own); false when the frame is no such frame.
bool Describe(std::vector<uint8_t>& frame, const Stream& stream);

/// The encoder's delay the frame states, in samples; -1 when it is no Info/LAME frame.
int64_t Delay(std::span<const uint8_t> frame);

/// What a gapless player takes off the stream after the frame: the encoder's delay before the
/// audio and its padding after it, counted against the frames the frame says follow it.
struct Gapless {
    int64_t frames = 0;
    int64_t delay = 0;
    int64_t padding = 0;
};
/// Nothing when it is no Info/LAME frame.
std::optional<Gapless> GaplessOf(std::span<const uint8_t> frame);

/// The CRC-16 the LAME tag keeps of its audio and of itself.
uint16_t Crc16(std::span<const uint8_t> bytes, uint16_t crc = 0);

}  // namespace info_frame
