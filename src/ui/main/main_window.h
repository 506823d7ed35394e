#pragma once

#include "core/base/conversion.h"
#include "core/settings/output_options.h"
#include "core/settings/encoder_settings.h"
#include "core/io/output_file.h"
#include "ui/skin/bitmap_region.h"

#include <QDialog>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class BatchModel;
struct BatchCounts;
class SpeechAnnouncer;
class NeedleGauge;
class SkinStatusLine;
class DesktopNotifier;
class MprisPlayer;
class QDBusConnection;
class FileTableModel;
class InputListModel;
class OutputListModel;
class PathOpener;
class QMenu;
class SkinButton;
class SkinListView;
class FilePlayer;
class SkinProgressBar;

/// The main window: the skinned, frameless dialog that lays out the skin and wires its buttons,
/// both list views, the meter and the position bar to the batch model, the list models, the
/// player, the settings records and the desktop hand-off. Everything here lives on the UI
/// thread; a batch's workers only receive copies (see BatchModel).
class MainWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPlayerTimerPeriodMs = 200;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    const QString& Title() const { return m_title; }
    SkinListView* InputList() const { return m_inputList; }
    SkinListView* OutputList() const { return m_outputList; }
    InputListModel& InputModel() const { return *m_inputModel; }
    OutputListModel& OutputModel() const { return *m_outputModel; }
    BatchModel& Batch() const { return *m_batch; }
    NeedleGauge* Meter() const { return m_meter; }
    SkinStatusLine* StatusLine() const { return m_statusLine; }
    SkinProgressBar* PositionBar() const { return m_positionBar; }
    /// What a screen reader is told without moving the focus: the end of a batch, each failure.
    SpeechAnnouncer* Announcer() const { return m_announcer; }
    FilePlayer* Player() const { return m_player.get(); }
    SkinButton* Button(int id) const;
    const BitmapRegion& Skin() const { return m_skin; }
    OutputSettings& OutputOptions() { return *m_outputOptions; }
    EncoderSettings& EncoderConfig() { return m_encoderSettings; }
    bool JobRunning() const;
    /// Whether the running batch's workers are through, though its end is not yet handled (for
    /// tests that act in between).
    bool JobWorkersFinished() const;

    /// Disables or re-enables every command button but close, minimise, 114 and except.
    void EnableCommandButtons(bool enable, int except = 0);

    // Commands, by button id.
    void OnCommand(int id);
    void OnWavToMp3();
    void OnMp3ToWav();
    void OnPlay();
    void OnStop();
    void OnPause();
    /// Pauses what plays, otherwise plays (or resumes): the play/pause key and media key.
    void OnPlayPause();
    void OnNextFile();
    void OnPreviousFile();
    void OnAddFiles();
    void OnOverviewPage();
    void OnDeleteFiles();
    void OnOptions();
    void OnTagEditor();
    void OnCloseButton();
    void OnMinimizeButton();
    void OnHelpFile();

    // The lists.
    /// Lists one file (found in root when a folder was added); returns its row, or -1 when it
    /// was already listed. The analysis' reports of MP3 tags it could not read go to tagErrors
    /// for the caller to show with the others of its command, or without it are shown at once.
    int AddFileEntry(const QString& path, QStringList* tagErrors = nullptr, const QString& root = {});
    /// One box for the tag reports of a command, whatever the number of files: a single report
    /// as the analysis words it, several as a list of them.
    void ShowTagErrors(const QStringList& reports);
    /// Lists files and folders given from outside (the command line, another instance, a drop,
    /// the Add folder command): audio files as entries at once, folders as the audio files below
    /// them, sorted, listed on a thread of their own while the window goes on (a progress box
    /// with Cancel comes up when it takes a while; never from the output folder). Nothing is
    /// opened that is not a regular file; when the last is through, one box says what is not
    /// added and why (at most ten of them by name), one more which tags could not be read, and
    /// the last entry added is selected.
    void OpenFiles(const QStringList& paths);
    /// Whether OpenFiles is still listing a folder.
    bool ListingFolders() const;
    void OnAddFolder();
    void OnOpenContainingFolder();
    /// Shows the folder of a list's last selected entry in the file manager.
    void ShowContainingFolder(const SkinListView* list);
    /// The input list's context menu, its actions enabled as the buttons are.
    std::unique_ptr<QMenu> InputMenu();
    void ShowInputMenu(const QPoint& position);
    /// The output list's context menu: Play, Open containing folder, Tag editor, Remove from
    /// list (the files stay on disk).
    std::unique_ptr<QMenu> OutputMenu();
    void ShowOutputMenu(const QPoint& position);
    /// The tag editor for one file, when it is an MP3 file that can be opened without blocking.
    void EditTags(const QString& path);
    /// Shows the window above the others (another instance handed it files).
    void BringToFront();
    /// A logout or kill: open questions are answered No and closed with the other modal
    /// windows, a running batch is cancelled, and the window closes as its close button does —
    /// once the batch has ended, since a question's loop may still be on the stack below.
    void OnTerminationSignal();
    /// Where batch notifications and launcher progress go (the session bus unless replaced).
    void SetDesktopNotifier(std::unique_ptr<DesktopNotifier> notifier);
    /// The bus on which the player answers the desktop's media keys and sound menu (the session
    /// bus unless replaced).
    void SetMediaControlsBus(const QDBusConnection& bus);
    MprisPlayer* MediaControls() const { return m_mpris.get(); }
    int OnOutputDoubleClick();

    void PlayerTimer();
    /// Plays a row of a list, stopping what played before.
    void PlayEntry(SkinListView* list, int row);
    /// Removes a list's selected rows.
    void DeleteSelectedEntries(SkinListView* list);
    /// Selects the input list's row and no other.
    void SelectOnly(int row);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    /// Escape is not a way out: it once ended the program and lost the list (Ctrl+Q closes).
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void Layout();
    /// Tab and Shift+Tab follow the layout: the input list, its buttons, the output list, the
    /// player, the window's buttons.
    void SetTabOrder();
    void StopForShutdown();
    /// Whether the window may close: at once when no batch runs (or one is already being stopped),
    /// otherwise when the user says Yes to stopping it.
    bool ConfirmClose();
    /// Stops the running batch at its next chunk; it ends as if the window were closing, but
    /// the window stays.
    void CancelJob();
    /// The conversion button's faces: its own, or Cancel while its batch runs.
    void ShowButtonFaces(int id, bool cancel);
    /// The meter, the window title and the meter's tooltip from the batch's progress.
    void ShowBatchProgress();
    /// After a batch: the Trash step, the failures' box or the count of converted files, the
    /// sound, the output folder.
    void OnBatchFinished();
    /// The failures' box of the last batch, with its Open log button.
    void ShowFailures();
    /// The status line's Show: the failures of the last batch, or the folder it wrote to.
    void OnShowResult();
    /// The title says how many files the batch converted, until the next batch or a few seconds.
    void ShowConvertedCount(int converted);
    /// Marks the player's file in both lists (or no row when nothing plays).
    void ShowNowPlaying();
    /// Opens a page or folder in the desktop's program; says so in a box when none starts.
    void OpenOnDesktop(const QUrl& url, const QString& what);
    void StartJob(Conversion conversion);
    /// The model of a list view.
    FileTableModel& ModelOf(const SkinListView* list) const;

    QString m_title;
    QIcon m_icon;
    std::array<SkinButton*, 17> m_buttons{};  // children, in the order of their ids' table
    SkinProgressBar* m_positionBar = nullptr;
    BitmapRegion m_skin;
    NeedleGauge* m_meter = nullptr;
    SkinStatusLine* m_statusLine = nullptr;
    QString m_resultFolder;  // where the last batch's first converted file went
    SpeechAnnouncer* m_announcer = nullptr;  // child
    // The batch model outlives the list models that read it.
    std::unique_ptr<BatchModel> m_batch;
    std::unique_ptr<InputListModel> m_inputModel;
    std::unique_ptr<OutputListModel> m_outputModel;
    SkinListView* m_outputList = nullptr;
    SkinListView* m_inputList = nullptr;
    std::unique_ptr<FilePlayer> m_player;
    std::unique_ptr<OutputSettings> m_outputOptions;
    EncoderSettings m_encoderSettings;
    std::unique_ptr<DesktopNotifier> m_desktop;
    std::unique_ptr<MprisPlayer> m_mpris;  // after the player, whose commands it calls
    std::unique_ptr<PathOpener> m_opener;  // after the models it adds to: it goes first
    int m_jobButton = 0;  // the command that started the running batch
    int m_playerTimer = 0;
    // Ends the converted count in the title; a child named "convertedCountTimer", so that a
    // test can run its clock forward instead of waiting for it.
    QTimer* m_titleTimer = nullptr;
    bool m_closing = false;  // a batch is being stopped because the window closes
    bool m_closeWhenJobEnds = false;  // a termination signal came while a batch ran
};
