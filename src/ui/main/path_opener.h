#pragma once

#include "core/batch/batch_entry.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <memory>
#include <vector>

class ListController;
class OutputSettings;
class QWidget;
class FolderListing;
class QLabel;
class QProgressDialog;

/// Takes the files and folders given to the window, in their order: a folder, and the files given
/// before the next folder, through a FolderListing while the window goes on (the UI thread
/// never opens a file: only stat looks at a given path here), with a progress box (after a
/// moment) whose Cancel stops it. When the last is through, the last entry added is selected and one box
/// says what was not added and why. Paths given meanwhile wait their turn. UI thread only.
class PathOpener : public QObject {
    Q_OBJECT
public:
    /// Adds to the lists' input list; window, when there is one, parents the progress box.
    PathOpener(ListController& lists, const OutputSettings& options, QString title, QWidget* window);
    ~PathOpener() override;

    void Open(const QStringList& paths);
    /// Whether a folder or given files are being listed (or paths wait for them).
    bool Busy() const;

private:
    /// Takes waiting paths until a folder starts listing or none is left; then ends the command.
    void Continue();
    void StartListing(const QString& folder);
    void StartReading(std::vector<QString> files);
    /// Takes the listing's chunks as they come; boxName: the progress box's accessible name.
    void Start(std::unique_ptr<FolderListing> listing, const QString& boxName);
    /// Lists one chunk of the listing's files: a few hundred rows per turn of the event loop.
    /// False when none was waiting.
    bool TakeChunk();
    void ListingFinished(bool cancelled);
    void ShowProgress();
    void Finish();

    ListController& m_lists;
    const OutputSettings& m_options;
    QString m_title;
    QWidget* m_window;
    std::deque<QString> m_waiting;
    std::unique_ptr<FolderListing> m_listing;
    std::unique_ptr<QProgressDialog> m_progress;
    QLabel* m_progressText = nullptr;  // owned by m_progress
    QTimer m_progressTimer;
    int m_progressTicks = 0;
    bool m_finishing = false;
    // What the command did so far.
    QStringList m_refused;  // "path: reason"
    QStringList m_unsplit;  // "sheet: reason": CUE sheets found in a folder that cannot be split
    QStringList m_tagErrors;
    QStringList m_notes;  // "N file(s) of FOLDER were already in the list."
    int m_already = 0;    // of the folder being listed
    EntryId m_lastAdded = 0;
};
