#pragma once

#include "core/base/conversion.h"
#include "core/batch/batch_runner.h"
#include "core/settings/encoder_settings.h"
#include "core/settings/output_options.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class DesktopNotifier;
class ListController;
class OverwriteQuestion;
class PlayerController;
class QWidget;

/// The conversions of the input list's selection: which entries may convert, the plan handed to
/// the batch, Cancel, the progress and the result in words, what follows a batch (the Trash
/// step, the failures' box, the count in the title, the sound, the output folder), the options
/// sheet, and what a running batch means for closing. UI thread only; it needs no window, which
/// shows what it tells.
class ConversionController : public QObject {
    Q_OBJECT
public:
    /// The settings are the window's, edited in place by the options sheet; title captions the
    /// boxes; window, when there is one, parents the options sheet and says whether the user is
    /// there to see a batch end.
    ConversionController(ListController& lists, PlayerController& player, OutputSettings& options,
                         EncoderSettings& encoder, QString title, QWidget* window = nullptr);
    ~ConversionController() override;

    OutputSettings& OutputOptions() const { return m_options; }
    EncoderSettings& EncoderConfig() const { return m_encoder; }
    bool Running() const;
    /// Whether the running batch's workers are through, though its end is not yet handled (for
    /// tests that act in between).
    bool WorkersFinished() const;
    /// Where batch notifications and launcher progress go (the session bus unless replaced).
    void SetDesktopNotifier(std::unique_ptr<DesktopNotifier> notifier);
    /// Each file's run in the next batches (see BatchPlan::run); the conversion itself unless
    /// told. Tests hand their own to steer a batch.
    void SetFileRun(BatchPlan::FileRun run) { m_fileRun = std::move(run); }

    /// What the status line says before any batch: how to start one, and what the encode
    /// button makes.
    QString Hint() const;
    /// The encode button: makes what the options sheet's "Output format" says.
    void WavToMp3();
    /// The decode button: every selected source but a WAV becomes a WAV.
    void Mp3ToWav();
    /// Converts the selected entries, when every one of them is a source of the conversion;
    /// otherwise a box says what to select. False when no batch started.
    bool Start(Conversion conversion);
    /// Stops the running batch at its next chunk; its end follows as usual. False when none runs
    /// or it is stopping already.
    bool Cancel();
    /// The options sheet: OK takes its pages back and saves them, Cancel changes nothing.
    void EditOptions();
    /// The status line's Show: the failures of the last batch, or the folder it wrote to.
    void ShowResult();

    /// Whether the window may close: at once when no batch runs (or one is stopping already),
    /// otherwise when the user says Yes to stopping it.
    bool ConfirmClose() const;
    /// The window goes: a running batch stops at its next chunk, its questions answered No, and
    /// is waited for; the player stops.
    void StopForShutdown();
    /// A logout or kill: a running batch is told to stop, and CloseWanted follows its end; false
    /// when none runs. Its questions are already answered No.
    bool StopForTermination();

Q_SIGNALS:
    /// A batch started, to make what conversion says.
    void Started(Conversion conversion);
    /// The batch ended; what follows it comes after this.
    void Ended();
    /// The window's title: the program's, with a batch's progress or the count it converted.
    void TitleChanged(const QString& title);
    /// The batch's progress: percent (-1 when none runs), the gauge's tooltip and the status
    /// line's text.
    void ProgressChanged(int percent, const QString& tip, const QString& status);
    /// A batch's result for the status line, and its action's text (empty: none).
    void ResultReady(const QString& text, const QString& action);
    /// Something a screen reader is told at once: a failure.
    void Announced(const QString& text);
    /// The encoder settings changed (the encode button names the format); formatChanged: the
    /// encode button now makes another format than before.
    void EncoderChanged(bool formatChanged);
    /// A termination signal came during the batch that has now ended: the window closes.
    void CloseWanted();

private:
    void ShowProgress();
    void SetTitle(const QString& title);
    void OnFinished();
    /// The failures' box of the last batch, with its Open log button.
    void ShowFailures();

    ListController& m_lists;
    PlayerController& m_player;
    OutputSettings& m_options;
    EncoderSettings& m_encoder;
    QString m_title;
    QWidget* m_window;
    std::unique_ptr<DesktopNotifier> m_desktop;
    std::unique_ptr<OverwriteQuestion> m_overwriteQuestion;  // answers the batch's questions
    BatchPlan::FileRun m_fileRun;
    QString m_shownTitle;
    QString m_resultFolder;  // where the last batch's first converted file went
    Conversion m_making = Conversion::ToMp3;  // what the last batch made
    // Ends the converted count in the title; a child named "convertedCountTimer", so that a test
    // can run its clock forward instead of waiting for it.
    QTimer* m_titleTimer = nullptr;
    bool m_closing = false;           // a batch is being stopped because the window closes
    bool m_closeWhenJobEnds = false;  // a termination signal came while a batch ran
};
