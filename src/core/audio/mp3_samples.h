#pragma once

#include "core/base/result.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

struct mpg123_handle_struct;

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

using Mp3SampleSink = std::function<void(const float* samples, int64_t frames)>;

/// Decodes the whole MP3 file at path through libmpg123 into interleaved float samples (full
/// scale ±1, not clipped, so that what lies above full scale is seen), handing each chunk to
/// sink as it comes; described says the stream's format before the first chunk. Fails, saying
/// why, when the file is no MP3, a frame cannot be decoded or the stream changes its rate or
/// channels.
Result<void> DecodeMp3Samples(const QString& path, const Mp3SampleSink& sink, Mp3Samples& described);

/// An MP3 stream decoded as its bytes come, in pieces of any size (a run's frames, while it
/// writes the next ones), into the same samples DecodeMp3Samples makes of them. Nothing is taken
/// off: every frame's samples come out, the decoder's own delay in front of them included.
/// Belongs to the thread that feeds it.
class Mp3StreamDecoder {
public:
    Mp3StreamDecoder();
    ~Mp3StreamDecoder();
    Mp3StreamDecoder(const Mp3StreamDecoder&) = delete;
    Mp3StreamDecoder& operator=(const Mp3StreamDecoder&) = delete;

    /// Decodes every frame the bytes complete, handing the samples to sink; fails as
    /// DecodeMp3Samples fails (and for good after that).
    Result<void> Feed(std::span<const uint8_t> bytes, const Mp3SampleSink& sink);
    /// The stream's rate and channels once its first frame is decoded; 0 before.
    int Rate() const { return m_rate; }
    int Channels() const { return m_channels; }
    /// The frames decoded so far.
    int64_t Frames() const { return m_frames; }

private:
    struct Deleter {
        void operator()(mpg123_handle_struct* handle) const;
    };
    std::unique_ptr<mpg123_handle_struct, Deleter> m_handle;
    std::vector<float> m_buffer;
    int m_rate = 0;
    int m_channels = 0;
    int64_t m_frames = 0;
    bool m_failed = false;
};

}  // namespace platform
