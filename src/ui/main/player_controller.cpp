// The player commands and the position timer.
#include "ui/main/player_controller.h"

#include "core/io/messagebox.h"
#include "ui/main/file_player.h"
#include "ui/main/file_table_model.h"
#include "ui/main/input_list_model.h"
#include "ui/main/list_selection.h"
#include "ui/main/mpris_player.h"
#include "ui/main/output_list_model.h"
#include "ui/skin/plain_text.h"

#include <QFileInfo>

PlayerController::PlayerController(ListController& lists, QString title, QObject* parent)
    : QObject(parent), m_lists(lists), m_title(std::move(title))
{
    m_positionTimer.setInterval(kPositionPeriodMs);
    // A file that played to its end stays the player's, so that Next and Previous go on from it;
    // the bar refuses 100 and so keeps its last position, and the mark turns to "ended".
    connect(&m_positionTimer, &QTimer::timeout, this, [this] {
        Q_EMIT PositionChanged(m_player->GetPositionPercent());
        ShowNowPlaying();
    });
    m_player = std::make_unique<FilePlayer>(
        [this](bool run) {
            if (run)
                m_positionTimer.start();
            else
                m_positionTimer.stop();
        },
        [this](const QString& text) { platform::ShowMessage(text, m_title); });
    // A removed entry can no longer be stopped, paused or stepped from: the player lets it go.
    connect(&lists, &ListController::EntriesRemoved, this, [this](const QStringList& paths) {
        if (m_player->GetState() != FilePlayer::PlayerStopped && paths.contains(m_playedAs))
            Stop();
    });
}

PlayerController::~PlayerController()
{
    m_mpris.reset();  // before the player, whose commands it calls
}

void PlayerController::SetMediaControlsBus(const QDBusConnection& bus)
{
    const bool controllable = !m_mpris || m_mpris->Controllable();
    m_mpris.reset();  // the name is given up before it is taken again
    MprisPlayer::Commands commands;
    commands.play = [this] { Play(); };
    commands.pause = [this] { Pause(); };
    commands.playPause = [this] { PlayPause(); };
    commands.stop = [this] { Stop(); };
    commands.next = [this] { Next(); };
    commands.previous = [this] { Previous(); };
    commands.raise = [this] { Q_EMIT RaiseRequested(); };
    commands.quit = [this] { Q_EMIT QuitRequested(); };
    commands.positionMs = [this] { return m_player->PositionMs(); };
    m_mpris = std::make_unique<MprisPlayer>(std::move(commands), bus);
    m_mpris->SetControllable(controllable);
    ShowNowPlaying();
}

void PlayerController::SetControllable(bool controllable)
{
    if (m_mpris)
        m_mpris->SetControllable(controllable);
}

void PlayerController::Play()
{
    if (m_player->GetState() == FilePlayer::PlayerPaused) {
        m_player->Resume();
        ShowNowPlaying();
        return;
    }
    for (const ListSide side : {ListSide::Input, ListSide::Output})
        if (const int row = LastSelectedRow(m_lists.Selection(side)); row >= 0) {
            PlayEntry(side, row);
            return;
        }
}

void PlayerController::PlayEntry(ListSide side, int row)
{
    if (m_player->GetState() != FilePlayer::PlayerStopped) {
        m_player->Stop();
        Q_EMIT PositionChanged(0);
    }
    PlayRow(m_lists.Model(side), row);
    ShowNowPlaying();
}

void PlayerController::PlayRow(const FileTableModel& list, int row)
{
    // A track of an album image plays only its part, and only its row shows it.
    m_playedAs = list.PlayedAs(row);
    // A track is told by its own name ("02 - Title"), not by its image's.
    m_playedName = m_playedAs == list.PathAt(row) ? QString() : list.data(list.index(row, 0)).toString();
    m_playedPart = list.PartAt(row);
    m_player->SetFile(list.PathAt(row), m_playedPart);
    m_player->Play();
}

void PlayerController::ShowNowPlaying()
{
    const FilePlayer::State state = m_player->GetState();
    const QString file = state == FilePlayer::PlayerStopped ? QString() : m_player->GetFile();
    const QString playedAs = file.isEmpty() ? QString() : m_playedAs;
    const PlayingMark mark = state == FilePlayer::PlayerPaused ? PlayingMark::Paused
                             : m_player->Finished()            ? PlayingMark::Ended
                                                               : PlayingMark::Playing;
    m_lists.InputModel().SetPlaying(playedAs, mark);
    m_lists.OutputModel().SetPlaying(playedAs, mark);
    // What plays is told with the position bar, the player's face to assistive technology.
    const QString name = ShownText(m_playedName.isEmpty() ? QFileInfo(file).fileName() : m_playedName);
    const QString told = file.isEmpty()                    ? QStringLiteral("Stopped")
                         : mark == PlayingMark::Paused     ? QStringLiteral("Paused: %1").arg(name)
                         : mark == PlayingMark::Ended      ? QStringLiteral("Played to the end: %1").arg(name)
                                                           : QStringLiteral("Playing: %1").arg(name);
    if (told != m_told) {
        m_told = told;
        Q_EMIT NowPlaying(told);
    }
    if (m_mpris)
        m_mpris->SetState(file.isEmpty() || mark == PlayingMark::Ended ? MprisStatus::Stopped
                          : mark == PlayingMark::Paused               ? MprisStatus::Paused
                                                                      : MprisStatus::Playing,
                          MprisTrack{file, playedAs, m_playedName, file.isEmpty() ? platform::PlayedPart() : m_playedPart,
                                     m_player->Length()});
}

void PlayerController::Stop()
{
    m_player->Stop();
    Q_EMIT PositionChanged(0);
    ShowNowPlaying();
}

void PlayerController::Pause()
{
    m_player->Pause();
    ShowNowPlaying();
}

void PlayerController::PlayPause()
{
    if (m_player->GetState() == FilePlayer::PlayerPlaying && !m_player->Finished())
        Pause();
    else
        Play();
}

void PlayerController::Next()
{
    Step(+1);
}

void PlayerController::Previous()
{
    Step(-1);
}

void PlayerController::Step(int step)
{
    // The neighbour of the current entry in the first list that holds it.
    for (const ListSide side : {ListSide::Input, ListSide::Output}) {
        if (m_player->GetFile().isEmpty())
            break;
        const FileTableModel& list = m_lists.Model(side);
        const int row = list.RowPlayedAs(m_playedAs);
        if (row < 0)
            continue;
        const int next = row + step;
        if (next >= 0 && next < list.rowCount()) {
            m_player->Stop();
            PlayRow(list, next);
        }
        break;
    }
    ShowNowPlaying();
}
