#pragma once

#include "core/audio/pcm_part.h"
#include "core/base/result.h"

#include <QString>

#include <functional>
#include <memory>

/// What plays an opened file: the sound device, or a stand-in whose position a test sets, so
/// that its tests need not wait for audio to play.
class Playback {
public:
    virtual ~Playback() = default;
    /// Opens the file, or fails saying why. An MP3 plays up to mp3StreamEnd; only the part
    /// plays (a track of an album image), from its start.
    virtual Result<void> Open(const QString& path, int64_t mp3StreamEnd, const platform::PlayedPart& part) = 0;
    virtual void SeekToStart() = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void Stop() = 0;
    virtual int64_t LengthMs() const = 0;
    virtual int64_t PositionMs() const = 0;
    /// Everything was played.
    virtual bool Finished() const = 0;
};

/// Plays one listed file at a time. The owner's position timer is driven through the
/// callback: true starts (or restarts) it, false stops it. UI thread only.
class FilePlayer {
public:
    enum State { PlayerPlaying = 0, PlayerPaused = 1, PlayerStopped = 2 };
    using TimerControl = std::function<void(bool run)>;
    using ErrorReport = std::function<void(const QString& text)>;
    /// Makes the playback of the next file played.
    using PlaybackMaker = std::function<std::unique_ptr<Playback>()>;

    FilePlayer(TimerControl timer, ErrorReport report);
    /// From the next file played on; the sound device unless told.
    void SetPlaybackMaker(PlaybackMaker make) { m_makePlayback = std::move(make); }
    ~FilePlayer();

    State GetState() const { return m_state; }
    /// The file played next, and its part that plays (all of it unless told).
    void SetFile(const QString& path, const platform::PlayedPart& part = {})
    {
        m_currentFile = path;
        m_part = part;
    }
    QString GetFile() const { return m_currentFile; }

    /// Starts the current file from its beginning. A file that cannot be played is reported;
    /// the state still becomes playing, with length 0.
    void Play();
    /// Stops and closes the player, so that the file is released at once.
    void Stop();
    /// Pauses a playing file; ignored otherwise, so that the next Play is never a silent resume.
    void Pause();
    void Resume();
    int GetPositionPercent() const;
    /// Whether a playing file has reached its end.
    bool Finished() const;
    /// position × 100 ÷ length, 0 for a length of 0.
    static int PositionPercent(int64_t position, int64_t length);
    int64_t Length() const { return m_length; }
    /// Where playing has got to, in milliseconds (0 without a file).
    int64_t PositionMs() const;

private:
    QString m_currentFile;
    platform::PlayedPart m_part;
    PlaybackMaker m_makePlayback;
    std::unique_ptr<Playback> m_player;
    TimerControl m_timer;
    ErrorReport m_report;
    int64_t m_length = 0;
    State m_state = PlayerStopped;
};
