// The player commands and the position timer.
#include "ui/main/file_table_model.h"
#include "ui/main/input_list_model.h"
#include "ui/main/list_selection.h"
#include "ui/main/mpris_player.h"
#include "ui/skin/plain_text.h"
#include "ui/main/output_list_model.h"
#include "ui/main/main_window.h"
#include "ui/skin/skin_list_view.h"
#include "ui/skin/skin_progress_bar.h"
#include "ui/main/file_player.h"

#include <QFileInfo>

namespace {

// Plays the neighbour (step -1 or +1) of the current file in the first list that holds it.
void PlayNeighbour(FilePlayer& player, const FileTableModel* lists[2], int step)
{
    const QString file = player.GetFile();
    if (file.isEmpty())
        return;
    // The input list comes first in the array, so a file that is in both lists steps through the
    // input list.
    for (int l = 0; l < 2; ++l) {
        const int row = lists[l]->RowOf(file);
        if (row < 0)
            continue;
        // There is no wrap and no crossing into the other list: from row 2 of three, +1 gives 3,
        // which is out of range, and the current file is left as it is.
        const int next = row + step;
        if (next >= 0 && next < lists[l]->rowCount()) {
            player.Stop();
            player.SetFile(lists[l]->PathAt(next));
            player.Play();
        }
        return;
    }
}

}  // namespace

void MainWindow::OnPlay()
{
    // A paused file is resumed whatever row is selected; a selection counts only when nothing is
    // paused, the input list's before the output list's.
    if (m_player->GetState() == FilePlayer::PlayerPaused) {
        m_player->Resume();
        ShowNowPlaying();
        return;
    }
    SkinListView* list = m_inputList;
    int row = LastSelectedRow(*m_inputList);
    if (row < 0) {
        list = m_outputList;
        row = LastSelectedRow(*m_outputList);
    }
    if (row >= 0)
        PlayEntry(list, row);
}

void MainWindow::PlayEntry(SkinListView* list, int row)
{
    // Also taken for a paused file, so the bar starts from 0 for the new one.
    if (m_player->GetState() != FilePlayer::PlayerStopped) {
        m_player->Stop();
        m_positionBar->SetPos(0);
    }
    m_player->SetFile(ModelOf(list).PathAt(row));
    m_player->Play();
    ShowNowPlaying();
}

void MainWindow::ShowNowPlaying()
{
    const FilePlayer::State state = m_player->GetState();
    // An empty path stands for "stopped" from here on. It is tested before the mark below, because
    // the mark has no value for a stopped player and would read Playing or Ended.
    const QString file = state == FilePlayer::PlayerStopped ? QString() : m_player->GetFile();
    const PlayingMark mark = state == FilePlayer::PlayerPaused ? PlayingMark::Paused
                             : m_player->Finished()            ? PlayingMark::Ended
                                                               : PlayingMark::Playing;
    m_inputModel->SetPlaying(file, mark);
    m_outputModel->SetPlaying(file, mark);
    // What plays is told with the position bar, the player's face to assistive technology.
    const QString name = ShownText(QFileInfo(file).fileName());
    const QString told = file.isEmpty()                    ? QStringLiteral("Stopped")
                         : mark == PlayingMark::Paused     ? QStringLiteral("Paused: %1").arg(name)
                         : mark == PlayingMark::Ended      ? QStringLiteral("Played to the end: %1").arg(name)
                                                           : QStringLiteral("Playing: %1").arg(name);
    // The position timer comes through here on each tick, so the description is set only when its
    // text differs; otherwise assistive technology could be told the same thing over and over.
    if (m_positionBar->accessibleDescription() != told)
        m_positionBar->setAccessibleDescription(told);
    // A file played to its end is reported as Stopped to the desktop, although the lists still
    // mark it as ended and the player keeps it.
    if (m_mpris)
        m_mpris->SetState(file.isEmpty() || mark == PlayingMark::Ended ? MprisStatus::Stopped
                          : mark == PlayingMark::Paused               ? MprisStatus::Paused
                                                                      : MprisStatus::Playing,
                          file, m_player->Length());
}

void MainWindow::OnStop()
{
    m_player->Stop();
    m_positionBar->SetPos(0);
    ShowNowPlaying();
}

void MainWindow::OnPause()
{
    m_player->Pause();
    ShowNowPlaying();
}

void MainWindow::OnPlayPause()
{
    // A file that has reached its end can still be in the playing state, so Finished is checked
    // too: the key then starts the selected row instead of pausing something that is over.
    if (m_player->GetState() == FilePlayer::PlayerPlaying && !m_player->Finished())
        OnPause();
    else
        OnPlay();
}

void MainWindow::OnNextFile()
{
    const FileTableModel* lists[2] = {m_inputModel.get(), m_outputModel.get()};
    PlayNeighbour(*m_player, lists, +1);
    ShowNowPlaying();
}

void MainWindow::OnPreviousFile()
{
    const FileTableModel* lists[2] = {m_inputModel.get(), m_outputModel.get()};
    PlayNeighbour(*m_player, lists, -1);
    ShowNowPlaying();
}

void MainWindow::PlayerTimer()
{
    // A file that played to its end stays the player's, so that Next and Previous go on from it;
    // the bar refuses 100 and so keeps its last position, and the mark turns to "ended".
    m_positionBar->SetPos(m_player->GetPositionPercent());
    // Run on each tick because reaching the end is not a command: this is where the mark, the
    // description and the desktop's status catch up with it.
    ShowNowPlaying();
}
