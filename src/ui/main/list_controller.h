#pragma once

#include <QItemSelectionModel>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class BatchModel;
class FileTableModel;
class InputListModel;
class OutputListModel;
class OutputSettings;
class PathOpener;
class QWidget;

/// One of the window's two lists.
enum class ListSide { Input, Output };

/// The window's two lists and what is done to them: the input list's entries (the batch model's),
/// the output list's converted files, the selection of each (which the views show), adding and
/// removing entries, the Add dialog and what it remembers, files and folders given from outside,
/// the folder and the tag editor of a selected file. UI thread only; it needs no window: the
/// views are handed its models and selections.
class ListController : public QObject {
    Q_OBJECT
public:
    /// title captions its boxes; window, when there is one, parents the folder listing's box;
    /// options say the output folder, which a folder listing never searches.
    ListController(QString title, const OutputSettings& options, QWidget* window = nullptr);
    ~ListController() override;

    BatchModel& Batch() const { return *m_batch; }
    InputListModel& InputModel() const { return *m_inputModel; }
    OutputListModel& OutputModel() const { return *m_outputModel; }
    FileTableModel& Model(ListSide side) const;
    QItemSelectionModel& Selection(ListSide side) const;

    /// Lists one file (found in root when a folder was added); returns its row, or -1 when it
    /// was listed already, which a box says. The analysis' reports of MP3 tags it could not
    /// read go to tagErrors for the caller to show with the others of its command, or without
    /// it are shown at once.
    int AddFileEntry(const QString& path, QStringList* tagErrors = nullptr, const QString& root = {});
    /// The Add dialog, opened where it was last used with the kind of file last chosen.
    void AddFiles();
    /// The folder browser, then the audio files below the folder chosen.
    void AddFolder();
    /// Lists files and folders given from outside (the command line, another instance, a drop,
    /// Add folder): audio files as entries, folders as the audio files below them, sorted, both
    /// read on a thread of their own while the window goes on (a box with Cancel comes up when
    /// it takes a while; never from the output folder). Nothing is opened that is
    /// not a regular file; when the last is through, one box says what is not added and why (at
    /// most ten of them by name), one more which tags could not be read, and the last entry
    /// added is selected.
    void OpenFiles(const QStringList& paths);
    /// Whether OpenFiles is still listing a folder or reading the files it was given.
    bool ListingFolders() const;
    /// Selects the input list's row and no other.
    void SelectOnly(int row);
    /// Removes a list's selected rows.
    void DeleteSelected(ListSide side);
    /// The Delete button: the input list's selected rows, else the output list's.
    void DeleteSelection();
    /// Shows the folder of a list's last selected entry in the file manager.
    void ShowContainingFolder(ListSide side);
    /// The output list's double click: the folder of the converted file, while it can be read.
    void OpenOutputFolder();
    /// The tag editor for the one file selected in either list.
    void EditSelectedTags();
    /// The tag editor for one file, when it is an MP3 file that can be opened without blocking.
    void EditTags(const QString& path);

Q_SIGNALS:
    /// A row of a list is to be seen: just added, or selected.
    void RowShown(ListSide side, int row);
    /// Entries went from a list (their files stay), as they play (PlayedAs): what plays one of
    /// them lets it go.
    void EntriesRemoved(const QStringList& paths);

private:
    QString m_title;
    // The batch model outlives the list models that read it, and they the selections and the
    // opener that use them.
    std::unique_ptr<BatchModel> m_batch;
    std::unique_ptr<InputListModel> m_inputModel;
    std::unique_ptr<OutputListModel> m_outputModel;
    std::unique_ptr<QItemSelectionModel> m_inputSelection;
    std::unique_ptr<QItemSelectionModel> m_outputSelection;
    std::unique_ptr<PathOpener> m_opener;
};

/// One box for the tag reports of a command, whatever the number of files: a single report as
/// the analysis words it, several as a list of them.
void ShowTagErrors(const QStringList& reports);
