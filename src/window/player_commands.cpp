// The player commands and the position timer.
#include "quillet_dlg.h"
#include "skin/wav_list_ctrl.h"
#include "skin/wav_progress_ctrl.h"
#include "wav_player.h"

namespace {

// Plays the neighbour (step -1 or +1) of the current file in the first list that holds it.
void PlayNeighbour(CWavPlayer& player, CWavListCtrl* lists[2], int step)
{
    const QString file = player.GetFile();
    if (file.isEmpty())
        return;
    for (int l = 0; l < 2; ++l) {
        CWavListCtrl* list = lists[l];
        for (int i = 0; i < list->GetItemCount(); ++i) {
            if (list->GetItemData(i) != file)
                continue;
            const int next = i + step;
            if (next >= 0 && next < list->GetItemCount()) {
                player.Stop();
                player.SetFile(list->GetItemData(next));
                player.Play();
            }
            return;
        }
    }
}

}  // namespace

void CQuilletDlg::OnPlay()
{
    if (m_player->GetState() == CWavPlayer::PlayerPaused) {
        m_player->Resume();
        ShowNowPlaying();
        return;
    }
    CWavListCtrl* list = m_inputList;
    int item = SelectedEntry(m_inputList);
    if (item < 0) {
        list = m_outputList;
        item = SelectedEntry(m_outputList);
    }
    if (item >= 0)
        PlayEntry(list, item);
}

void CQuilletDlg::PlayEntry(CWavListCtrl* list, int item)
{
    if (m_player->GetState() != CWavPlayer::PlayerStopped) {
        m_player->Stop();
        m_positionBar->SetPos(0);
    }
    m_player->SetFile(list->GetItemData(item));
    m_player->Play();
    ShowNowPlaying();
}

void CQuilletDlg::ShowNowPlaying()
{
    const CWavPlayer::State state = m_player->GetState();
    const QString file = state == CWavPlayer::PlayerStopped ? QString() : m_player->GetFile();
    const PlayingMark mark = state == CWavPlayer::PlayerPaused ? PlayingMark::Paused
                             : m_player->Finished()            ? PlayingMark::Ended
                                                               : PlayingMark::Playing;
    m_inputList->SetPlayingPath(file, mark);
    m_outputList->SetPlayingPath(file, mark);
}

void CQuilletDlg::OnStop()
{
    m_player->Stop();
    m_positionBar->SetPos(0);
    ShowNowPlaying();
}

void CQuilletDlg::OnPause()
{
    m_player->Pause();
    ShowNowPlaying();
}

void CQuilletDlg::OnNextFile()
{
    CWavListCtrl* lists[2] = {m_inputList, m_outputList};
    PlayNeighbour(*m_player, lists, +1);
    ShowNowPlaying();
}

void CQuilletDlg::OnPreviousFile()
{
    CWavListCtrl* lists[2] = {m_inputList, m_outputList};
    PlayNeighbour(*m_player, lists, -1);
    ShowNowPlaying();
}

void CQuilletDlg::PlayerTimer()
{
    // A file that played to its end stays the player's, so that Next and Previous go on from it;
    // the bar refuses 100 and so keeps its last position, and the mark turns to "ended".
    m_positionBar->SetPos(m_player->GetPositionPercent());
    ShowNowPlaying();
}
