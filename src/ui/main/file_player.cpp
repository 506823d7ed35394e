/*
 * Plays the current file through a playback object that Play creates and opens, or rewinds if one
 * is still open, and that Stop destroys. State and playback are separate: when opening fails, the
 * playback is dropped but the state still becomes playing, and Finished then answers true at once.
 * Position queries give 0 while there is no playback. Play, Stop and Resume start the owner's
 * timer, and Pause stops it.
 */
#include "ui/main/file_player.h"

#include "core/mpeg/stream_end.h"
#include "core/audio/audio_kinds.h"
#include "core/audio/media_player.h"

namespace {

// The sound device's player.
class DevicePlayback : public Playback {
public:
    Result<void> Open(const QString& path, int64_t mp3StreamEnd, const platform::PlayedPart& part) override
    {
        return m_player.Open(path, mp3StreamEnd, part);
    }
    void SeekToStart() override { m_player.SeekToStart(); }
    void Play() override { m_player.Play(); }
    void Pause() override { m_player.Pause(); }
    void Resume() override { m_player.Resume(); }
    void Stop() override { m_player.Stop(); }
    int64_t LengthMs() const override { return m_player.LengthMs(); }
    int64_t PositionMs() const override { return m_player.PositionMs(); }
    bool Finished() const override { return m_player.Finished(); }

private:
    platform::MediaPlayer m_player;
};

}  // namespace

FilePlayer::FilePlayer(TimerControl timer, ErrorReport report)
    : m_makePlayback([] { return std::make_unique<DevicePlayback>(); }),
      m_timer(std::move(timer)),
      m_report(std::move(report))
{
}

FilePlayer::~FilePlayer() = default;

void FilePlayer::Play()
{
    if (m_currentFile.isEmpty())
        return;
    // A playback that is still open is rewound, not opened again, so a path given to SetFile takes
    // effect only once Stop has dropped the old playback. Stop clears the path too, so the order
    // for another file is Stop, SetFile, Play.
    if (m_player) {
        m_player->SeekToStart();
    } else {
        m_player = m_makePlayback();
        // What plays is what a conversion decodes: an MP3's stream, without bytes after it.
        const int64_t end = platform::IsMp3Name(m_currentFile) ? stream_end::Mp3StreamEnd(m_currentFile) : -1;
        if (const Result<void> opened = m_player->Open(m_currentFile, end, m_part); !opened) {
            m_report(QStringLiteral("Cannot play %1: %2").arg(m_currentFile, opened.Reason()));
            m_player.reset();
        }
    }
    m_length = m_player ? m_player->LengthMs() : 0;
    if (m_player)
        m_player->Play();
    m_state = PlayerPlaying;
    m_timer(true);
}

void FilePlayer::Stop()
{
    if (m_player)
        m_player->Stop();
    m_player.reset();
    m_state = PlayerStopped;
    m_timer(true);
    m_currentFile.clear();
    m_part = {};
}

void FilePlayer::Pause()
{
    if (m_state != PlayerPlaying)
        return;
    if (m_player)
        m_player->Pause();
    m_state = PlayerPaused;
    m_timer(false);
}

void FilePlayer::Resume()
{
    if (m_player)
        m_player->Resume();
    m_state = PlayerPlaying;
    m_timer(true);
}

int FilePlayer::GetPositionPercent() const
{
    return PositionPercent(m_player ? m_player->PositionMs() : 0, m_length);
}

int64_t FilePlayer::PositionMs() const
{
    return m_player ? m_player->PositionMs() : 0;
}

bool FilePlayer::Finished() const
{
    return m_state == PlayerPlaying && (!m_player || m_player->Finished());
}

int FilePlayer::PositionPercent(int64_t position, int64_t length)
{
    // Rounded down: 1999 of 2000 ms gives 199900 / 2000 = 99. Multiplying first matters, as
    // position / length in whole numbers would stay 0 until the end.
    return length == 0 ? 0 : int(position * 100 / length);
}
