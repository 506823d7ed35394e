// The conversion commands and what the window shows of a batch as the batch model tells it.
#include "ui/main/desktop_notifier.h"
#include "core/batch/batch_model.h"
#include "core/batch/batch_planning.h"
#include "core/io/log.h"
#include "core/batch/source_search.h"
#include "ui/main/input_list_model.h"
#include "ui/main/list_selection.h"
#include "ui/main/output_list_model.h"
#include "core/audio/audio_kinds.h"
#include "core/io/messagebox.h"
#include "core/io/shell.h"
#include "ui/main/main_window.h"
#include "ui/skin/announcer.h"
#include "ui/skin/meter.h"
#include "ui/skin/skin_layout.h"
#include "ui/skin/status_line.h"
#include "ui/skin/skin_button.h"
#include "ui/skin/skin_list_view.h"
#include "ui/main/file_player.h"

#include <QFileInfo>
#include <QUrl>

#include <utility>

namespace {

constexpr int kFailuresNamed = 10;  // a failure box names this many files, then counts the rest
constexpr int kConvertedCountMs = 5000;

}  // namespace

void MainWindow::OnWavToMp3()
{
    // The button makes what the options sheet's "Output format" says; its faces stay.
    StartJob(ChosenConversion(m_encoderSettings));
}

void MainWindow::OnMp3ToWav()
{
    StartJob(Conversion::ToWav);
}

void MainWindow::StartJob(Conversion conversion)
{
    const std::vector<int> selected = SelectedRows(*m_inputList);
    if (selected.empty()) {
        platform::ShowMessage(QStringLiteral("No file(s) selected"), m_title);
        return;
    }
    const bool toMp3 = conversion != Conversion::ToWav;
    // The selected rows of the conversion's sources: the encoder's sources (WAV, FLAC, AIFF,
    // Ogg, Opus) to be encoded; MP3s, and every other source but a WAV, to become WAVs.
    std::vector<PlanSource> sources;
    for (const int row : selected) {
        const EntryId id = m_inputModel->IdAt(row);
        sources.push_back({id, m_inputModel->PathAt(row), m_batch->KeptTreeTarget(id, *m_outputOptions)});
    }
    BatchSettings settings;
    settings.direction = DirectionOf(conversion);
    settings.options = *m_outputOptions;
    settings.encoder = m_encoderSettings;
    settings.workers = m_outputOptions->WorkerCount();
    settings.playerFile = m_player->GetFile();
    PlannedBatch planned = PlanBatch(sources, std::move(settings));
    if (planned.plan.items.empty()) {
        platform::ShowMessage(toMp3 ? QStringLiteral("No WAV file(s) selected.") : QStringLiteral("No MP3 file(s) selected."),
                              m_title);
        return;
    }
    if (!planned.leftOut.empty()) {
        platform::ShowMessage(
            toMp3 ? QStringLiteral("Please select WAV files only.") : QStringLiteral("Please select MP3 files only."),
            m_title);
        return;
    }
    m_titleTimer->stop();
    if (!m_batch->Start(std::move(planned.plan)))
        return;
    // The button that started the batch stays usable, as its Cancel, and keeps the keyboard's
    // focus if it had it.
    m_jobButton = toMp3 ? skin_layout::kIdWavToMp3 : skin_layout::kIdMp3ToWav;
    EnableCommandButtons(false, m_jobButton);
    ShowButtonFaces(m_jobButton, true);
    Button(m_jobButton)->EnableButton(true);
    ShowBatchProgress();
}

void MainWindow::ShowBatchProgress()
{
    const BatchProgress* progress = m_batch->Running() ? m_batch->Progress() : nullptr;
    m_desktop->ShowProgress(progress ? std::optional<int>(progress->Percent()) : std::nullopt);
    // The gauge steps in even percents, as it always has.
    m_meter->SetValue(progress ? double(progress->Percent() & ~1) : 0.0);
    if (!progress) {
        if (!m_titleTimer->isActive())
            setWindowTitle(m_title);
        m_meter->setToolTip(QString());
        return;
    }
    const std::optional<int64_t> left = m_batch->SecondsLeft();
    const QString percent = QStringLiteral("%1%").arg(progress->Percent());
    const QString timeLeft = left ? QStringLiteral("%1 left").arg(ClockText(*left)) : QString();
    QString title = m_title + QStringLiteral(" \u2013 ") + percent;
    if (!timeLeft.isEmpty())
        title += QStringLiteral(" \u2013 ") + timeLeft;
    if (windowTitle() != title)
        setWindowTitle(title);
    QString tip = QStringLiteral("%1 of %2 files done").arg(progress->FilesDone()).arg(progress->FileCount());
    // The title is for the taskbar; in the frameless window the status line shows it.
    QString status = tip + QStringLiteral(" \u2013 ") + percent;
    if (!timeLeft.isEmpty()) {
        tip += QStringLiteral(", ") + timeLeft;
        status += QStringLiteral(" \u2013 ") + timeLeft;
    }
    m_meter->setToolTip(tip);
    m_statusLine->SetProgress(status, progress->Percent());
}

void MainWindow::CancelJob()
{
    if (!m_batch->Running() || m_batch->Cancelled())
        return;
    WriteLog(QStringLiteral("Conversion canceled."));
    m_batch->Cancel();  // every run stops at its next chunk; the batch's end follows
    // Inert rather than disabled: the keyboard stays on the button that was pressed.
    SkinButton* button = Button(m_jobButton);
    button->SetInert(true);
    button->setAccessibleDescription(QStringLiteral("Stopping the conversion"));
}

void MainWindow::ShowConvertedCount(int converted)
{
    setWindowTitle(m_title + QStringLiteral(" \u2013 ")
                   + (converted == 1 ? QStringLiteral("1 file converted")
                                     : QStringLiteral("%1 files converted").arg(converted)));
    m_titleTimer->start(kConvertedCountMs);
}

namespace {

// "4 converted, 1 failed": the status line's result of a batch.
QString ResultText(const BatchCounts& counts, bool cancelled)
{
    QString text = QStringLiteral("%1 converted").arg(counts.converted);
    if (counts.failed > 0)
        text += QStringLiteral(", %1 failed").arg(counts.failed);
    if (counts.skipped > 0)
        text += QStringLiteral(", %1 skipped").arg(counts.skipped);
    return cancelled ? QStringLiteral("Canceled: ") + text : text;
}

}  // namespace

void MainWindow::ShowFailures()
{
    const std::vector<FailedRun>& failed = m_batch->Failures();
    if (failed.empty())
        return;
    QStringList failures;
    for (const FailedRun& failure : failed)
        failures << QStringLiteral("%1: %2").arg(QFileInfo(failure.source).fileName(), failure.reason);
    const QString text =
        QStringLiteral("%1 could not be converted:\n%2\n\nThe log keeps the details: %3")
            .arg(failed.size() == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(failed.size()),
                 platform::ListForMessage(failures, kFailuresNamed), LogPath());
    if (platform::ShowMessage(text, m_title, platform::MessageButtons::OkOpenLog) == platform::MessageAnswer::OpenLog)
        OpenOnDesktop(QUrl::fromLocalFile(LogPath()),
                      QStringLiteral("No program could be started to show the log %1.").arg(LogPath()));
}

void MainWindow::OnShowResult()
{
    if (!m_batch->Failures().empty()) {
        ShowFailures();
        return;
    }
    if (m_resultFolder.isEmpty())
        return;
    if (!platform::ExploreFolder(m_resultFolder))
        platform::ShowMessage(QStringLiteral("No file manager could be started to show %1.").arg(m_resultFolder),
                              m_title);
}

void MainWindow::OnBatchFinished()
{
    Button(m_jobButton)->SetInert(false);
    ShowButtonFaces(m_jobButton, false);
    EnableCommandButtons(true);
    ShowBatchProgress();
    const BatchCounts counts = m_batch->Counts();
    const std::vector<ConvertedSource>& converted = m_batch->ConvertedSources();
    m_resultFolder = converted.empty() ? QString() : QFileInfo(converted.front().target).absolutePath();
    if (!m_closing) {
        const bool somethingToShow = counts.failed > 0 || !m_resultFolder.isEmpty();
        m_statusLine->SetResult(ResultText(counts, m_batch->Cancelled()),
                                somethingToShow ? QStringLiteral("Show") : QString());
        // A screen reader hears the result in the status line's own words.
        m_announcer->Announce(m_statusLine->State().text);
    }
    // A batch stopped by closing the window or by Cancel deletes, sounds and opens nothing.
    if (m_closing || m_batch->Cancelled()) {
        if (std::exchange(m_closeWhenJobEnds, false))
            close();
        return;
    }
    if (m_outputOptions->DeleteOriginal() != 0) {
        // Only sources whose run succeeded are removed, and with them their entries; and only
        // while their target is still the file their run wrote. Where no Trash can be made they
        // stay, and the user is told.
        if (QString kept = KeptOriginalsText(m_batch->RemoveConvertedSources()); !kept.isEmpty())
            platform::ShowMessage(kept.replace(0, 1, kept[0].toUpper()) + QLatin1Char('.'), m_title);
    }
    if (!isActiveWindow())  // the user is elsewhere: tell them it is done
        m_desktop->BatchEnded(counts.converted, counts.failed);
    if (counts.failed > 0) {
        ShowFailures();
    } else if (counts.converted > 0) {
        ShowConvertedCount(counts.converted);
    }
    if (counts.converted <= 0)
        return;
    if (m_outputOptions->PlaySound() != 0)
        platform::Beep();
    if (m_outputOptions->OutputOpt() != kOutputBesideSource && m_outputOptions->OutputOpen() != 0)
        platform::ExploreFolder(m_outputOptions->OutputPath());
}
