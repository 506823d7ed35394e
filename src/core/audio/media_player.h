#pragma once

#include "core/audio/pcm_part.h"
#include "core/base/result.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace platform {

/// Plays one WAV (libsndfile) or MP3 (libmpg123) file through SDL2 audio. Decoding runs on a
/// thread of its own that keeps about half a second queued ahead of the device; no call waits
/// for more than that thread's next 10-millisecond check. Playing to the end stops by itself.
class MediaPlayer {
public:
    MediaPlayer();
    ~MediaPlayer();
    MediaPlayer(const MediaPlayer&) = delete;
    MediaPlayer& operator=(const MediaPlayer&) = delete;

    /// Opens the file and an audio device for it, or fails saying why. An MP3 plays up to
    /// mp3StreamEnd (see OpenPcmSource). Only the part plays (a track of an album image): its
    /// start is the start SeekToStart goes to, its end the end of playing.
    Result<void> Open(const QString& path, int64_t mp3StreamEnd = -1, const PlayedPart& part = {});

    void SeekToStart();
    void Play();
    void Pause();
    void Resume();
    /// Stops and releases the device and the file.
    void Stop();

    int64_t LengthMs() const;
    int64_t PositionMs() const;
    /// Everything was decoded and played.
    bool Finished() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace platform
