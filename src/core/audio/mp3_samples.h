#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace platform {

/// What a decoded MP3 turned out to be.
struct Mp3Samples {
    int rate = 0;
    int channels = 0;
    int64_t frames = 0;  // decoded, gapless: the encoder's delay and padding taken off
    /// Frames that may still be the encoder's delay and padding: an MP3 without an encoder
    /// header does not say them; 0 where the count is exact.
    int64_t slackFrames = 0;
};

/// Decodes the whole MP3 file at path through libmpg123 into interleaved float samples (full
/// scale ±1, not clipped, so that what lies above full scale is seen), handing each chunk to
/// sink as it comes. False, with the reason in error, when the file is no MP3, a frame cannot be
/// decoded or the stream changes its rate or channels.
bool DecodeMp3Samples(const QString& path, const std::function<void(const float* samples, int64_t frames)>& sink,
                      Mp3Samples& described, QString& error);

}  // namespace platform
