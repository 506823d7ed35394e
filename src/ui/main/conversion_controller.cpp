// The conversion commands and what a batch is said to be as the batch model tells it.
#include "ui/main/conversion_controller.h"

#include "core/audio/audio_kinds.h"
#include "core/batch/batch_model.h"
#include "core/batch/batch_planning.h"
#include "core/io/log.h"
#include "core/io/messagebox.h"
#include "core/io/shell.h"
#include "core/settings/encoder_settings.h"
#include "core/settings/output_options.h"
#include "core/settings/settings.h"
#include "ui/main/desktop_notifier.h"
#include "ui/main/desktop_open.h"
#include "ui/main/file_player.h"
#include "ui/main/input_list_model.h"
#include "ui/main/list_controller.h"
#include "ui/main/list_selection.h"
#include "ui/main/overwrite_question.h"
#include "ui/main/status_texts.h"
#include "ui/main/player_controller.h"
#include "ui/main/qt_services.h"
#include "ui/options/options_sheet.h"
#include "ui/skin/plain_text.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>
#include <QWidget>

#include <utility>

namespace {

constexpr int kFailuresNamed = 10;  // a failure box names this many files, then counts the rest
constexpr int kConvertedCountMs = 5000;

}  // namespace

ConversionController::ConversionController(ListController& lists, PlayerController& player, OutputSettings& options,
                                           EncoderSettings& encoder, QString title, QWidget* window)
    : QObject(window),
      m_lists(lists),
      m_player(player),
      m_options(options),
      m_encoder(encoder),
      m_title(std::move(title)),
      m_window(window),
      m_desktop(std::make_unique<DesktopNotifier>()),
      m_shownTitle(m_title)
{
    m_titleTimer = new QTimer(this);  // owned as its child
    m_titleTimer->setObjectName(QStringLiteral("convertedCountTimer"));
    m_titleTimer->setSingleShot(true);
    connect(m_titleTimer, &QTimer::timeout, this, [this] {
        if (!Running())
            SetTitle(m_title);
    });
    BatchModel& batch = m_lists.Batch();
    m_overwriteQuestion = std::make_unique<OverwriteQuestion>(batch, m_title);
    connect(&batch, &BatchModel::BatchProgressed, this, &ConversionController::ShowProgress);
    connect(&batch, &BatchModel::BatchFinished, this, &ConversionController::OnFinished);
    connect(&batch, &BatchModel::EntryFailed, this, [this](EntryId id, const QString& reason) {
        if (const BatchEntry* entry = m_lists.Batch().Entry(id))
            Q_EMIT Announced(QStringLiteral("%1 could not be converted: %2")
                                 .arg(ShownText(QFileInfo(entry->source).fileName()), ShownText(reason)));
    });
}

ConversionController::~ConversionController()
{
    StopForShutdown();
    m_lists.Batch().disconnect(this);
}

bool ConversionController::Running() const
{
    return m_lists.Batch().Running();
}

bool ConversionController::WorkersFinished() const
{
    return m_lists.Batch().WorkersFinished();
}

void ConversionController::SetDesktopNotifier(std::unique_ptr<DesktopNotifier> notifier)
{
    m_desktop = std::move(notifier);
}

QString ConversionController::Hint() const
{
    return StatusHintText(ChosenConversion(m_encoder));
}

void ConversionController::WavToMp3()
{
    // The button makes what the options sheet's "Output format" says; its faces stay.
    Start(ChosenConversion(m_encoder));
}

void ConversionController::Mp3ToWav()
{
    Start(Conversion::ToWav);
}

bool ConversionController::Start(Conversion conversion)
{
    const std::vector<int> selected = SelectedRows(m_lists.Selection(ListSide::Input));
    if (selected.empty()) {
        platform::ShowMessage(QStringLiteral("No file(s) selected"), m_title);
        return false;
    }
    const bool toMp3 = conversion != Conversion::ToWav;
    // The selected rows of the conversion's sources: the encoder's sources (WAV, FLAC, AIFF,
    // Ogg, Opus) to be encoded; MP3s, and every other source but a WAV, to become WAVs.
    const InputListModel& input = m_lists.InputModel();
    std::vector<PlanSource> sources;
    for (const int row : selected) {
        const EntryId id = input.IdAt(row);
        sources.push_back({id, input.PathAt(row), m_lists.Batch().KeptTreeTarget(id, m_options)});
    }
    BatchSettings settings;
    settings.direction = DirectionOf(conversion);
    settings.options = m_options;
    settings.encoder = m_encoder;
    settings.workers = m_options.WorkerCount();
    settings.playerFile = m_player.Player()->GetFile();
    PlannedBatch planned = PlanBatch(sources, std::move(settings));
    if (planned.plan.items.empty()) {
        platform::ShowMessage(toMp3 ? QStringLiteral("No WAV file(s) selected.") : QStringLiteral("No MP3 file(s) selected."),
                              m_title);
        return false;
    }
    if (!planned.leftOut.empty()) {
        platform::ShowMessage(
            toMp3 ? QStringLiteral("Please select WAV files only.") : QStringLiteral("Please select MP3 files only."),
            m_title);
        return false;
    }
    m_titleTimer->stop();
    planned.plan.run = m_fileRun;
    if (!m_lists.Batch().Start(std::move(planned.plan)))
        return false;
    m_player.SetControllable(false);
    m_making = conversion;
    Q_EMIT Started(conversion);
    ShowProgress();
    return true;
}

void ConversionController::SetTitle(const QString& title)
{
    if (title == m_shownTitle)
        return;
    m_shownTitle = title;
    Q_EMIT TitleChanged(title);
}

void ConversionController::ShowProgress()
{
    const BatchModel& batch = m_lists.Batch();
    const BatchProgress* progress = batch.Running() ? batch.Progress() : nullptr;
    m_desktop->ShowProgress(progress ? std::optional<int>(progress->Percent()) : std::nullopt);
    if (!progress) {
        if (!m_titleTimer->isActive())
            SetTitle(m_title);
        Q_EMIT ProgressChanged(-1, QString(), QString());
        return;
    }
    const std::optional<int64_t> left = batch.SecondsLeft();
    const QString percent = QStringLiteral("%1%").arg(progress->Percent());
    const QString timeLeft = left ? QStringLiteral("%1 left").arg(ClockText(*left)) : QString();
    QString title = m_title + QStringLiteral(" \u2013 ") + percent;
    if (!timeLeft.isEmpty())
        title += QStringLiteral(" \u2013 ") + timeLeft;
    SetTitle(title);
    QString tip = QStringLiteral("%1 of %2 files done").arg(progress->FilesDone()).arg(progress->FileCount());
    if (!timeLeft.isEmpty())
        tip += QStringLiteral(", ") + timeLeft;
    // The title is for the taskbar; in the frameless window the status line shows it.
    Q_EMIT ProgressChanged(progress->Percent(), tip,
                           StatusProgressText(m_making, progress->FilesDone(), progress->FileCount(),
                                              progress->Percent(), timeLeft));
}

bool ConversionController::Cancel()
{
    BatchModel& batch = m_lists.Batch();
    if (!batch.Running() || batch.Cancelled())
        return false;
    WriteLog(QStringLiteral("Conversion canceled."));
    batch.Cancel();  // every run stops at its next chunk; the batch's end follows
    return true;
}

void ConversionController::ShowFailures()
{
    const std::vector<FailedRun>& failed = m_lists.Batch().Failures();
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
                      QStringLiteral("No program could be started to show the log %1.").arg(LogPath()), m_title);
}

void ConversionController::ShowResult()
{
    if (!m_lists.Batch().Failures().empty()) {
        ShowFailures();
        return;
    }
    if (m_resultFolder.isEmpty())
        return;
    ShowFolderOnDesktop(m_resultFolder, m_title);
}

void ConversionController::OnFinished()
{
    BatchModel& batch = m_lists.Batch();
    m_player.SetControllable(true);
    Q_EMIT Ended();
    ShowProgress();
    const BatchCounts counts = batch.Counts();
    const std::vector<ConvertedSource>& converted = batch.ConvertedSources();
    m_resultFolder = converted.empty() ? QString() : QFileInfo(converted.front().target).absolutePath();
    if (!m_closing) {
        const bool somethingToShow = counts.failed > 0 || !m_resultFolder.isEmpty();
        Q_EMIT ResultReady(StatusResultText(m_making, counts, batch.Cancelled()),
                           somethingToShow ? QStringLiteral("Show") : QString());
    }
    // A batch stopped by closing the window or by Cancel deletes, sounds and opens nothing.
    if (m_closing || batch.Cancelled()) {
        if (std::exchange(m_closeWhenJobEnds, false))
            Q_EMIT CloseWanted();
        return;
    }
    if (m_options.DeleteOriginal() != 0) {
        // Only sources whose run succeeded are removed, and with them their entries; and only
        // while their target is still the file their run wrote. Where no Trash can be made they
        // stay, and the user is told.
        if (QString kept = KeptOriginalsText(batch.RemoveConvertedSources()); !kept.isEmpty())
            platform::ShowMessage(kept.replace(0, 1, kept[0].toUpper()) + QLatin1Char('.'), m_title);
    }
    if (!m_window || !m_window->isActiveWindow())  // the user is elsewhere: tell them it is done
        m_desktop->BatchEnded(counts.converted, counts.failed);
    if (counts.failed > 0) {
        ShowFailures();
    } else if (counts.converted > 0) {
        // The title says how many files the batch converted, until the next batch or a few seconds.
        SetTitle(m_title + QStringLiteral(" \u2013 ")
                 + (counts.converted == 1 ? QStringLiteral("1 file converted")
                                          : QStringLiteral("%1 files converted").arg(counts.converted)));
        m_titleTimer->start(kConvertedCountMs);
    }
    if (counts.converted <= 0)
        return;
    if (m_options.PlaySound() != 0)
        platform::Beep();
    if (m_options.OutputOpt() != kOutputBesideSource && m_options.OutputOpen() != 0)
        ShowFolderOnDesktop(m_options.OutputPath(), m_title);  // never silent: no file manager is said
}

void ConversionController::EditOptions()
{
    OptionsSheet sheet(QStringLiteral("Options"), m_window);
    sheet.SetEncoderSettings(m_encoder);
    sheet.SetOutputOptions(&m_options);
    if (sheet.exec() != QDialog::Accepted)
        return;
    const Conversion before = ChosenConversion(m_encoder);
    sheet.GetEncoderSettings(m_encoder);
    // Settings the store cannot take stay in force for this run; the log says so.
    static_cast<void>(SaveOutputOptions(m_options));
    static_cast<void>(SaveEncoderSettings(m_encoder));
    Q_EMIT EncoderChanged(ChosenConversion(m_encoder) != before);
}

bool ConversionController::ConfirmClose() const
{
    // A stray Ctrl+Q or click must not throw away a long batch. A termination signal has already
    // set m_closing and is not asked; nor is a batch that Cancel is already stopping.
    if (!Running() || m_closing || m_lists.Batch().Cancelled())
        return true;
    return platform::ShowMessage(QStringLiteral("A conversion is running. Stop it and quit?"), m_title,
                                 platform::MessageButtons::YesNo)
           == platform::MessageAnswer::Yes;
}

bool ConversionController::StopForTermination()
{
    if (!Running())
        return false;
    // Waiting for the batch here could wait for ever: a box's loop may run below us on this
    // stack, and it can only end once we return. So the job is only told to stop (its overwrite
    // question is withdrawn), and its end asks for the window to close.
    WriteLog(QStringLiteral("Termination signal: the conversion is canceled, the window closes after it."));
    m_closing = true;
    m_closeWhenJobEnds = true;
    m_lists.Batch().Cancel();
    return true;
}

void ConversionController::StopForShutdown()
{
    // A running job stops at its next chunk and the worker ends before the window goes. An
    // overwrite question it may be waiting on is withdrawn.
    if (Running()) {
        m_closing = true;
        SuppressQuestionsForShutdown();
        m_lists.Batch().Cancel();
        // Until the batch's end is handled: nothing of it is left to run on a closed window.
        while (Running())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    }
    m_player.Player()->Stop();
}
