// The conversion commands and the handlers of the job messages.
#include "desktop_notifier.h"
#include "engine/batch_job.h"
#include "engine/batch_progress.h"
#include "engine/job_messages.h"
#include "engine/log.h"
#include "file_entry.h"
#include "platform/audio_kinds.h"
#include "platform/messagebox.h"
#include "platform/output_file.h"
#include "platform/shell.h"
#include "quillet_dlg.h"
#include "skin/meter.h"
#include "skin/skin_layout.h"
#include "skin/wav_button.h"
#include "skin/wav_list_ctrl.h"
#include "wav_player.h"

#include <QFileInfo>

#include <utility>

namespace {

// The two members let StartJob tell its cases apart: 3 rows selected with 0 matching is the wrong
// kind altogether, 3 with 2 matching is a mixture, and both are refused.
struct SelectionSnapshot {
    std::vector<JobSnapshot::Entry> matching;  // ascending rows
    int selected = 0;                          // all selected rows, whatever their extension
};

// The selected rows of the kind's sources: MP3s for MP3 to WAV, the encoder's sources (WAV, FLAC,
// AIFF, Ogg) for WAV to MP3.
SelectionSnapshot CollectSelection(JobKind kind, const CWavListCtrl& list)
{
    SelectionSnapshot snapshot;
    // The walk meets the rows from the last to the first, so each match is put in front: rows 7,
    // 5, 2 end up as 2, 5, 7.
    for (int i = list.GetLastSelected(); i >= 0; i = list.GetPrevSelected(i)) {
        ++snapshot.selected;
        const QString path = list.GetItemData(i);
        if (kind == kJobWavToMp3 ? platform::IsPcmSourceName(path) : platform::IsMp3Name(path))
            snapshot.matching.insert(snapshot.matching.begin(), {i, path});
    }
    return snapshot;
}

}  // namespace

void CQuilletDlg::OnWavToMp3()
{
    StartJob(kJobWavToMp3);
}

void CQuilletDlg::OnMp3ToWav()
{
    StartJob(kJobMp3ToWav);
}

// Checks the selection, gathers all the job needs into a snapshot, sets up the progress state and
// then starts the runner. From there the job reports through window events, and OnJobComplete
// undoes the button and progress changes made here.
void CQuilletDlg::StartJob(int kindValue)
{
    const auto kind = JobKind(kindValue);
    if (m_inputList->GetLastSelected() < 0) {
        platform::ShowMessage(QStringLiteral("No file(s) selected"), m_title);
        return;
    }
    // The buttons go off before any message box is shown, so every early return below has to
    // switch them on again.
    EnableCommandButtons(false);
    m_meter->SetValue(0.0);
    SelectionSnapshot selection = CollectSelection(kind, *m_inputList);
    const bool wav = kind == kJobWavToMp3;
    if (selection.matching.empty()) {
        platform::ShowMessage(selection.selected > 0 ? (wav ? QStringLiteral("No WAV file(s) selected.")
                                                            : QStringLiteral("No MP3 file(s) selected."))
                                                     : QStringLiteral("No file(s) selected."),
                              m_title);
        EnableCommandButtons(true);
        return;
    }
    // A mixed selection is refused as a whole; the matching rows are not converted on their own.
    if (int(selection.matching.size()) < selection.selected) {
        platform::ShowMessage(wav ? QStringLiteral("Please select WAV files only.")
                                  : QStringLiteral("Please select MP3 files only."),
                              m_title);
        EnableCommandButtons(true);
        return;
    }

    JobSnapshot snapshot;
    snapshot.kind = kind;
    snapshot.entries = std::move(selection.matching);
    for (JobSnapshot::Entry& entry : snapshot.entries)
        entry.targetFolder = KeptTreeTarget(entry.path);
    snapshot.playerFile = m_player->GetFile();
    snapshot.options = *m_outputOptions;
    snapshot.config = m_encoderConfig;
    snapshot.workers = m_outputOptions->WorkerCount();
    // A canceled batch leaves OnJobComplete before these are cleared there. Without the reset, its
    // converted sources could be deleted at the end of this batch and its failures counted again.
    m_convertedSources.clear();
    m_failedRuns = 0;
    m_cancelled = false;
    std::vector<int64_t> sizes;
    // Events name list rows, while BatchProgress counts from 0 within the batch. For rows 2, 5 and
    // 7 the map holds 2 to 0, 5 to 1 and 7 to 2.
    m_batchIndex.clear();
    for (const JobSnapshot::Entry& entry : snapshot.entries) {
        m_batchIndex[entry.row] = int(sizes.size());
        sizes.push_back(QFileInfo(entry.path).size());
    }
    m_batch = std::make_unique<BatchProgress>(std::move(sizes));
    m_batchClock.start();
    // The button that started the batch stays usable, as its Cancel.
    m_jobButton = wav ? skin_layout::kIdWavToMp3 : skin_layout::kIdMp3ToWav;
    ShowButtonFaces(m_jobButton, true);
    Button(m_jobButton)->EnableButton(true);
    ShowBatchProgress();
    // The question may be asked from a worker thread, so the lambda holds its own copy of the
    // title and does not reach into the window.
    const QString title = m_title;
    // Created last, when the index, the clock and the Cancel button are ready for its events. From
    // here on JobRunning() is true, and a click on the job button means Cancel. Any answer but Yes
    // keeps the existing file.
    m_job = std::make_unique<JobRunner>(this, std::move(snapshot), [title](const QString& target) {
        return platform::ShowMessage(QStringLiteral("Do you want to overwrite the file %1?").arg(target),
                                     title, platform::MessageButtons::YesNo)
               == platform::MessageAnswer::Yes;
    });
}

int CQuilletDlg::OnJobFileStart(intptr_t wParam, intptr_t)
{
    m_inputList->SetCurrentItem(int(wParam));
    return 1;
}

int CQuilletDlg::OnJobProgress(intptr_t wParam, intptr_t)
{
    // 57 becomes 56, and 101 becomes 100 and still passes. A negative value wraps to a huge
    // unsigned one and is dropped by the test below.
    const auto percent = uint32_t(wParam) & ~1u;  // odd values step down to the even one below
    if (percent > 100)
        return 0;
    m_meter->SetValue(double(percent));
    return 1;
}

// The percentage is that of one file and goes to its row; the meter gets the percentage of the
// whole batch. Without a batch only the row is updated.
void CQuilletDlg::OnFileProgress(int row, int percent)
{
    if (percent < 0 || percent > 100)
        return;
    m_inputList->SetItemProgress(row, percent);
    if (!m_batch)
        return;
    if (const auto at = m_batchIndex.find(row); at != m_batchIndex.end())
        m_batch->SetPercent(at->second, percent);
    OnJobProgress(m_batch->Percent(), 0);
    ShowBatchProgress();
}

// Brings the desktop's progress display, the window title and the meter's tooltip in line with
// m_batch. When there is no batch it puts all three back to idle, so m_batch must be reset before
// the call that ends a batch.
void CQuilletDlg::ShowBatchProgress()
{
    m_desktop->ShowProgress(m_batch ? std::optional<int>(m_batch->Percent()) : std::nullopt);
    if (!m_batch) {
        setWindowTitle(m_title);
        m_meter->setToolTip(QString());
        return;
    }
    // The clock gives milliseconds, the estimate wants seconds. While there is no estimate, the
    // title and the tooltip simply omit the time left.
    const std::optional<int64_t> left = m_batch->SecondsLeft(double(m_batchClock.elapsed()) / 1000.0);
    const QString percent = QStringLiteral("%1%").arg(m_batch->Percent());
    const QString timeLeft = left ? QStringLiteral("%1 left").arg(ClockText(*left)) : QString();
    QString title = m_title + QStringLiteral(" \u2013 ") + percent;
    if (!timeLeft.isEmpty())
        title += QStringLiteral(" \u2013 ") + timeLeft;
    // Progress events often leave the text unchanged, and then the title is not set again.
    if (windowTitle() != title)
        setWindowTitle(title);
    QString tip = QStringLiteral("%1 of %2 files done").arg(m_batch->FilesDone()).arg(m_batch->FileCount());
    if (!timeLeft.isEmpty())
        tip += QStringLiteral(", ") + timeLeft;
    m_meter->setToolTip(tip);
}

// A skipped file counts as done, so that the batch percentage does not wait for it.
void CQuilletDlg::OnJobFileSkipped(const JobEvent& event)
{
    MarkBatchFileDone(event.InputRow());
}

// Used for skipped, converted and failed files alike: it measures how much of the batch is dealt
// with, not how much succeeded.
void CQuilletDlg::MarkBatchFileDone(int row)
{
    if (!m_batch)
        return;
    if (const auto at = m_batchIndex.find(row); at != m_batchIndex.end())
        m_batch->SetDone(at->second);
    OnJobProgress(m_batch->Percent(), 0);
    ShowBatchProgress();
}

int CQuilletDlg::OnJobFileDone(const JobEvent& event)
{
    m_inputList->ClearItemProgress(event.InputRow());
    MarkBatchFileDone(event.InputRow());
    // The result is shown on the row that holds the source's path now, whereas the progress calls
    // above use the row recorded when the batch started.
    const int sourceRow = m_inputList->FindItemByData(event.Source());
    if (!event.Ok()) {
        // A failure is shown on its source, never as an output that does not exist.
        ++m_failedRuns;
        m_inputList->SetItemProblem(
            sourceRow, event.Reason().isEmpty() ? QStringLiteral("unknown error") : event.Reason());
        return 1;
    }
    // An empty text clears the problem left by an earlier failed attempt.
    m_inputList->SetItemProblem(sourceRow, QString());
    const QString& path = event.Target();
    // The output list keeps one row per target: when a file has been overwritten, its old row goes
    // and a new one with the current size and time is appended.
    for (int i = 0; i < m_outputList->GetItemCount(); ++i) {
        if (m_outputList->ItemText(i, 0) == path) {
            m_outputList->DeleteItem(i);
            break;
        }
    }
    // Unlike the input list, the first column holds the full path, which the search above
    // compares.
    const int item = m_outputList->InsertItem(m_outputList->GetItemCount(), path);
    m_outputList->SetItemText(item, 1, SizeText(path));
    m_outputList->SetItemText(item, 2, TimeText(path));
    m_outputList->SetItemData(item, path);
    m_outputList->EnsureVisible(item);
    // Kept until OnJobComplete, which may delete the original; the record of what was written lets
    // it check the target first.
    m_convertedSources.push_back({event.Source(), path, event.Written(), event.CheckProblem()});
    return 1;
}

// Only asks the job to stop. m_job stays set until OnJobComplete, and the flag makes a second call
// do nothing, spares the user the question on closing, and tells OnJobComplete to skip its
// follow-up actions.
void CQuilletDlg::CancelJob()
{
    if (!m_job || m_cancelled)
        return;
    m_cancelled = true;
    WriteLog(QStringLiteral("Conversion canceled."));
    m_job->Cancel();  // every run stops at its next chunk; WM_JOB_COMPLETE follows
    // Stays off until OnJobComplete enables all the command buttons again.
    Button(m_jobButton)->EnableButton(false);
}

// Runs in two parts: the window is first returned to its idle state, whatever the outcome, and
// then the actions for a batch that ran to its end follow. The cancel flag is cleared between the
// two, ready for the next batch.
int CQuilletDlg::OnJobComplete(const JobEvent& event)
{
    if (m_job)
        m_job->Join();  // it has posted its last message and is ending
    m_job.reset();
    // Must come before ShowBatchProgress below, which restores the plain title only when there is
    // no batch.
    m_batch.reset();
    ShowButtonFaces(m_jobButton, false);
    EnableCommandButtons(true);
    m_inputList->ClearCurrentItem();
    m_meter->SetValue(0.0);
    ShowBatchProgress();
    // A job stopped by closing the window or by Cancel deletes, sounds and opens nothing.
    if (m_closing || std::exchange(m_cancelled, false))
        return 1;
    if (m_outputOptions->DeleteOriginal() != 0) {
        // Only sources whose run succeeded are deleted, and with them their entries; and only
        // while their target is still the file their run wrote. Where no Trash can be made they
        // stay, and the user is told.
        std::vector<RemovalResult> removals;
        // Entries are found by path, since each deletion moves the rows after it.
        for (const ConvertedSource& converted : m_convertedSources) {
            removals.push_back(DeleteConvertedSource(converted));
            if (removals.back().gone)
                m_inputList->DeleteItem(m_inputList->FindItemByData(converted.source));
        }
        // The text is made into a sentence with a capital and a full stop; the test for emptiness
        // also guards the access to its first character.
        if (QString kept = KeptOriginalsText(removals); !kept.isEmpty())
            platform::ShowMessage(kept.replace(0, 1, kept[0].toUpper()) + QLatin1Char('.'), m_title);
    }
    m_convertedSources.clear();
    if (!isActiveWindow())  // the user is elsewhere: tell them it is done
        m_desktop->BatchEnded(event.Successes(), m_failedRuns);
    // The count is taken and zeroed only here, because the desktop notice above still needs it.
    if (const int failed = std::exchange(m_failedRuns, 0); failed > 0)
        platform::ShowMessage(
            QStringLiteral("%1 could not be converted. The reasons are in the log:\n%2")
                .arg(failed == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(failed),
                     LogPath()),
            m_title);
    // If nothing was converted there is no sound and no folder to show.
    if (event.Successes() <= 0)
        return 1;
    if (m_outputOptions->PlaySound() != 0)
        platform::Beep();
    // Outputs written beside their sources may lie in many folders, so a folder is opened only for
    // the other output choices.
    if (m_outputOptions->OutputOpt() != kOutputBesideSource && m_outputOptions->OutputOpen() != 0)
        platform::ExploreFolder(m_outputOptions->OutputPath());
    return 1;
}
