#pragma once

#include "core/base/result.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace platform {

/// A decoded audio file as 16-bit interleaved samples: an MP3 through libmpg123 (gapless, so its
/// length is the encoder's samples without its delay and padding), any other source through
/// AudioSourceReader.
class PcmSource {
public:
    virtual ~PcmSource() = default;
    virtual int Rate() const = 0;
    virtual int Channels() const = 0;
    virtual int64_t Frames() const = 0;
    virtual int64_t Read(int16_t* buffer, int64_t frames) = 0;  // 0 at the end, < 0 on error
    virtual bool Rewind() = 0;
    /// Goes to the frame, so that Read goes on from there; false when it cannot.
    virtual bool Seek(int64_t frame) { return frame == 0 && Rewind(); }
    /// How many frames Frames() may count beyond the audio itself: an MP3 without an encoder
    /// header gives no delay and padding to take off, so they stay in; 0 where it is exact.
    virtual int64_t SlackFrames() const { return 0; }
};

/// Opens the file by what it is (KindOf), or fails saying why it cannot. An MP3 is read up to
/// mp3StreamEnd (bytes from the file's start; -1: to its end), where the analysis found its
/// frames to end, so that bytes after them are not played as noise.
Result<std::unique_ptr<PcmSource>> OpenPcmSource(const QString& path, int64_t mp3StreamEnd = -1);

/// A file's playing time from its samples: seconds = frames ÷ rate, of which up to slack seconds
/// may be the encoder's delay and padding (see SlackFrames).
struct PlayingTime {
    double seconds = 0;
    double slack = 0;
};
/// The exact playing time of a file; fails, saying why, when it cannot be opened or has no
/// samples.
Result<PlayingTime> ExactPlayingTime(const QString& path, int64_t mp3StreamEnd = -1);

}  // namespace platform
