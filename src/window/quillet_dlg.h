#pragma once

#include "engine/batch_job.h"
#include "engine/batch_progress.h"
#include "engine/output_options.h"
#include "platform/be_config.h"
#include "platform/output_file.h"
#include "skin/bitmap_region.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QIcon>
#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class CMeter;
class DesktopNotifier;
class QMenu;
class CWavButton;
class CWavListCtrl;
class CWavPlayer;
class CWavProgressCtrl;
class JobEvent;
class JobRunner;

/// The main window: the skinned, frameless dialog that owns both lists, the seventeen buttons,
/// the meter, the position bar, the player and the settings records. Everything here lives on
/// the UI thread; a conversion job only receives copies (see JobRunner).
class CQuilletDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kPlayerTimerId = 4224;
    static constexpr int kPlayerTimerPeriodMs = 200;

    explicit CQuilletDlg(QWidget* parent = nullptr);
    ~CQuilletDlg() override;

    const QString& Title() const { return m_title; }
    CWavListCtrl* InputList() const { return m_inputList; }
    CWavListCtrl* OutputList() const { return m_outputList; }
    CMeter* Meter() const { return m_meter; }
    CWavProgressCtrl* PositionBar() const { return m_positionBar; }
    CWavPlayer* Player() const { return m_player.get(); }
    CWavButton* Button(int id) const;
    const CBitmapRegion& Skin() const { return m_skin; }
    COutputOptions& OutputOptions() { return *m_outputOptions; }
    platform::BE_CONFIG& EncoderConfig() { return m_encoderConfig; }
    bool JobRunning() const;
    /// Whether the running job's workers are through and its last message is posted, though not
    /// yet handled (for tests that act in between).
    bool JobWorkersFinished() const;

    /// Disables or re-enables every command button but close, minimise and 114.
    void EnableCommandButtons(bool enable);

    // Commands, by button id.
    void OnCommand(int id);
    void OnWavToMp3();
    void OnMp3ToWav();
    void OnPlay();
    void OnStop();
    void OnPause();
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
    /// Lists one file; returns its entry, or -1 when it was already listed. The analysis'
    /// reports of MP3 tags it could not read go to tagErrors for the caller to show with the
    /// others of its command, or without it are shown at once.
    int AddFileEntry(const QString& path, QStringList* tagErrors = nullptr);
    /// One box for the tag reports of a command, whatever the number of files: a single report
    /// as the analysis words it, several as a list of them.
    void ShowTagErrors(const QStringList& reports);
    int OnFilesDropped(int count);
    /// Lists files and folders given from outside (the command line, another instance, the
    /// Add folder command): audio files as entries, folders as the audio files below them,
    /// sorted. Nothing is opened that is not a regular file; one box says what is not added and
    /// why (at most ten of them by name), one more which tags could not be read. The last entry
    /// added is selected.
    void OpenFiles(const QStringList& paths);
    /// Adds the audio files below folder, recursively and sorted, never from the output folder;
    /// returns the last entry added, or -1. What the search could not take (a name that is not
    /// UTF-8) goes to refused, the reports of unreadable tags to tagErrors. With an output folder
    /// set, a batch keeps their tree below it.
    int AddFolderEntries(const QString& folder, QStringList& refused, QStringList& tagErrors);
    /// The folder a batch writes an entry added from a folder to (its tree kept below the output
    /// folder); empty when the output options decide.
    QString KeptTreeTarget(const QString& path) const;
    void OnAddFolder();
    void OnOpenContainingFolder();
    /// The input list's context menu, its actions enabled as the buttons are.
    std::unique_ptr<QMenu> InputMenu();
    void ShowInputMenu(const QPoint& position);
    /// Shows the window above the others (another instance handed it files).
    void BringToFront();
    /// A logout or kill: open questions are answered No and closed with the other modal
    /// windows, a running job is cancelled, and the window closes as its close button does —
    /// once the job has ended, since a question's loop may still be on the stack below.
    void OnTerminationSignal();
    /// Where batch notifications and launcher progress go (the session bus unless replaced).
    void SetDesktopNotifier(std::unique_ptr<DesktopNotifier> notifier);
    int OnOutputDoubleClick();

    // Job messages.
    int OnJobFileStart(intptr_t wParam, intptr_t lParam);
    /// Sets the meter to a percent (odd values step down to the even one below; above 100 is
    /// refused with 0).
    int OnJobProgress(intptr_t wParam, intptr_t lParam);
    /// One file's progress: its row shows it, the meter and the title the whole batch's.
    void OnFileProgress(int row, int percent);
    int OnJobFileDone(const JobEvent& event);
    /// A file the job left: it counts as done for the batch's progress, and nothing else.
    void OnJobFileSkipped(const JobEvent& event);
    int OnJobComplete(const JobEvent& event);

    void PlayerTimer();
    /// Plays an entry of a list, stopping what played before.
    void PlayEntry(CWavListCtrl* list, int item);
    /// Removes a list's selected entries.
    void DeleteSelectedEntries(CWavListCtrl* list);
    /// Selects the input list's entry and no other.
    void SelectOnly(int item);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void Layout();
    void StopForShutdown();
    /// Whether the window may close: at once when no batch runs (or one is already being stopped),
    /// otherwise when the user says Yes to stopping it.
    bool ConfirmClose();
    /// Stops the running batch at its next chunk; it ends as if the window were closing, but
    /// the window stays.
    void CancelJob();
    /// The conversion button's faces: its own, or Cancel while its batch runs.
    void ShowButtonFaces(int id, bool cancel);
    /// The window title and the meter's tooltip from the batch's progress.
    void ShowBatchProgress();
    /// A file of the batch is done (converted, failed or left): the gauge and title move on.
    void MarkBatchFileDone(int row);
    /// Marks the player's file in both lists (or no entry when nothing plays).
    void ShowNowPlaying();
    /// Opens a page or folder in the desktop's program; says so in a box when none starts.
    void OpenOnDesktop(const QUrl& url, const QString& what);
    void StartJob(int kind);
    /// The entry to act on: the highest selected entry of list, or -1.
    static int SelectedEntry(const CWavListCtrl* list);

    QString m_title;
    QIcon m_icon;
    std::array<CWavButton*, 17> m_buttons{};  // children, in the order of their ids' table
    CWavProgressCtrl* m_positionBar = nullptr;
    CBitmapRegion m_skin;
    CMeter* m_meter = nullptr;
    CWavListCtrl* m_outputList = nullptr;
    CWavListCtrl* m_inputList = nullptr;
    std::unique_ptr<CWavPlayer> m_player;
    std::unique_ptr<COutputOptions> m_outputOptions;
    platform::BE_CONFIG m_encoderConfig;
    int m_filterIndex = 0;
    std::unique_ptr<JobRunner> m_job;
    std::vector<ConvertedSource> m_convertedSources;  // the running job's successful runs
    std::unique_ptr<DesktopNotifier> m_desktop;
    std::map<QString, QString> m_entryRoots;  // entries added from a folder: path → that folder
    std::unique_ptr<BatchProgress> m_batch;   // the running job's progress
    std::map<int, int> m_batchIndex;          // input-list row → index in m_batch
    QElapsedTimer m_batchClock;
    int m_jobButton = 0;       // the command that started the running job
    bool m_cancelled = false;  // the running job was cancelled
    int m_failedRuns = 0;      // the running job's failed runs
    int m_playerTimer = 0;
    bool m_closing = false;  // a job is being stopped because the window closes
    bool m_closeWhenJobEnds = false;  // a termination signal came while a job ran
};
