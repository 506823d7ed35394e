#pragma once

#include "core/audio/pcm_part.h"
#include "ui/main/list_controller.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

class FilePlayer;
class FileTableModel;
class MprisPlayer;

/// The player's commands over the two lists: what Play, Stop, Pause, Next and Previous play,
/// the position timer, the mark of the file that plays in both lists, and the desktop's media
/// keys and sound menu. UI thread only; it needs no window.
class PlayerController : public QObject {
    Q_OBJECT
public:
    static constexpr int kPositionPeriodMs = 200;

    /// title captions the box of a file that cannot be played.
    PlayerController(ListController& lists, QString title, QObject* parent = nullptr);
    ~PlayerController() override;

    FilePlayer* Player() const { return m_player.get(); }
    MprisPlayer* MediaControls() const { return m_mpris.get(); }
    /// The bus on which the player answers the desktop's media keys and sound menu (the session
    /// bus unless replaced).
    void SetMediaControlsBus(const QDBusConnection& bus);
    /// Whether the desktop may use the player now (not while a batch runs).
    void SetControllable(bool controllable);

    /// Resumes what is paused, or plays the last selected entry of the input list, else of the
    /// output list.
    void Play();
    /// Plays a row of a list, stopping what played before.
    void PlayEntry(ListSide side, int row);
    void Stop();
    void Pause();
    /// Pauses what plays, otherwise plays (or resumes): the play/pause key and media key.
    void PlayPause();
    /// Plays the file after (or before) the current one in the first list that holds it.
    void Next();
    void Previous();

Q_SIGNALS:
    /// Where the position bar stands, in percent.
    void PositionChanged(int percent);
    /// What plays, in words ("Playing: name", "Paused: name", "Stopped"); told on every change.
    void NowPlaying(const QString& description);
    /// The desktop asked for the window (Raise) or its end (Quit).
    void RaiseRequested();
    void QuitRequested();

private:
    /// Marks the player's file in both lists (or no row when nothing plays) and tells the
    /// desktop.
    void ShowNowPlaying();
    void Step(int step);
    /// Plays a row of list, as that row plays (a track only its part).
    void PlayRow(const FileTableModel& list, int row);

    ListController& m_lists;
    QString m_title;
    QTimer m_positionTimer;
    std::unique_ptr<FilePlayer> m_player;
    std::unique_ptr<MprisPlayer> m_mpris;  // after the player, whose commands it calls
    QString m_told;
    QString m_playedAs;    // the row that plays, as the lists know it (PlayedAs)
    platform::PlayedPart m_playedPart;  // the part of its file it plays (a track's)
    QString m_playedName;  // a track's name in the list; empty for a whole file
};
