#pragma once

#include "core/audio/pcm_part.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>

/// What the player does, as the desktop's media controls are told it.
enum class MprisStatus { Stopped, Playing, Paused };

/// What plays, as the desktop's media controls are told it: a file, or a track of an album image.
struct MprisTrack {
    QString file;      // the file played; empty: none
    QString playedAs;  // what the list knows it as: the file, or "SHEET (track N)"; a new one is a new track
    QString title;     // its name as the window shows it; empty: the file's name without its extension
    platform::PlayedPart part;  // the part of the file played (a track's cut points)
    int64_t lengthMs = 0;       // of what is played: a track's own length
};

/// Speaks for the player on the session bus as org.mpris.MediaPlayer2.wendrake (the media-player
/// interface that desktops' media keys and sound menus drive): the root interface (Raise, Quit)
/// and the player's (Play, Pause, PlayPause, Stop, Next, Previous; PlaybackStatus, Metadata with
/// the title and address of the file or track of an image, whether it can be controlled now), with PropertiesChanged on
/// every change. Without a session bus, or with the name taken, it stays silent. UI thread only.
class MprisPlayer : public QObject {
    Q_OBJECT
public:
    /// What the desktop's commands do; each is asked on the UI thread.
    struct Commands {
        std::function<void()> play, pause, playPause, stop, next, previous, raise, quit;
        std::function<int64_t()> positionMs;  // where the player is in its file
    };
    static constexpr const char* kServiceName = "org.mpris.MediaPlayer2.wendrake";
    static constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";

    explicit MprisPlayer(Commands commands, QDBusConnection bus = QDBusConnection::sessionBus());
    ~MprisPlayer() override;

    /// Whether the bus took the name (the service is heard).
    bool Registered() const { return !m_service.isEmpty(); }
    /// The bus name it took: kServiceName, or that with ".instanceN" when another copy has it.
    const QString& ServiceName() const { return m_service; }

    /// The player's state and what it plays; told only when it changed.
    void SetState(MprisStatus status, const MprisTrack& track);
    /// Whether the player's commands can be used now (not while a batch runs).
    void SetControllable(bool controllable);

    // What the interfaces read and do.
    QString PlaybackStatus() const;
    QVariantMap Metadata() const;
    bool Controllable() const { return m_controllable; }
    int64_t PositionUs() const;
    const Commands& Do() const { return m_commands; }

private:
    void TellChanged(const QVariantMap& changed);

    Commands m_commands;
    QDBusConnection m_bus;
    QString m_service;
    MprisStatus m_status = MprisStatus::Stopped;
    MprisTrack m_played;
    int m_track = 0;  // counts the files and tracks played, for the track's id
    bool m_controllable = true;
};
