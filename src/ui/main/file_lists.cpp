// The input and output lists' commands: adding, dropping, deleting, opening a converted file's folder.
#include "core/batch/batch_model.h"
#include "core/io/log.h"
#include "core/settings/settings.h"
#include "ui/main/file_entry.h"
#include "ui/main/given_paths.h"
#include "core/mpeg/mpa_exception.h"
#include "core/audio/audio_kinds.h"
#include "core/io/dialogs.h"
#include "core/io/messagebox.h"
#include "core/io/shell.h"
#include "ui/main/input_list_model.h"
#include "ui/main/list_selection.h"
#include "ui/main/output_list_model.h"
#include "ui/main/main_window.h"
#include "ui/skin/skin_list_view.h"
#include "ui/main/file_player.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

// Any pointer but the input list's, null included, gets the output model, so callers must pass one
// of the two lists.
FileTableModel& MainWindow::ModelOf(const SkinListView* list) const
{
    if (list == m_inputList)
        return *m_inputModel;
    return *m_outputModel;
}

// Returns the new entry's row, or -1 after a box when the batch already holds the path. A caller
// that passes tagErrors collects the reports and must show them itself; otherwise they are shown
// here.
int MainWindow::AddFileEntry(const QString& path, QStringList* tagErrors, const QString& root)
{
    if (m_batch->Find(path)) {
        platform::ShowMessage(QStringLiteral("The file %1 is already in the list.").arg(path), m_title);
        return -1;
    }
    QStringList ownTagErrors;
    const int row = m_inputModel->Add(path, root, tagErrors ? tagErrors : &ownTagErrors);
    // A new entry below the visible rows would seem lost.
    m_inputList->scrollTo(m_inputModel->index(row, 0));
    // Stays empty, and so shows nothing, when the caller passed its own list.
    ShowTagErrors(ownTagErrors);
    return row;
}

void MainWindow::ShowTagErrors(const QStringList& reports)
{
    if (reports.isEmpty())
        return;
    // The entries stay listed: an unreadable tag only leaves the estimate to the audio around it.
    QString text = reports.first();
    // A single report is shown as it is, line breaks included. Several are flattened first, so
    // that each takes one line of the list.
    if (reports.size() > 1) {
        QStringList lines;
        for (const QString& report : reports)
            lines << QString(report).replace(QLatin1Char('\n'), QLatin1Char(' '));
        text = QStringLiteral("Tags that could not be read were passed over:\n%1")
                   .arg(platform::ListForMessage(lines));
    }
    platform::ShowMessage(text, MpaException::ReportCaption());
}

namespace {

// The dialog's filter index (from 1) of a stored number; 0, the first (all kinds), for any
// other number. Each filter keeps the number it has always been stored as.
int FilterIndexOf(const QList<platform::AudioFilter>& filters, int stored)
{
    // Matches the stored number, not the position: if the third filter carries it, i is 2 and the
    // result is 3.
    for (int i = 0; i < filters.size(); ++i)
        if (filters[i].stored == stored)
            return i + 1;
    return 0;
}

const QString kAddFolderSetting = QStringLiteral("DefaultSelectFolder");

// Where the Add dialog opens: where it was last used, else the Music folder, else home.
QString AddDialogFolder()
{
    QString folder;
    ReadSettingString(kAddFolderSetting, folder);
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    // The Music location may name a folder that does not exist, hence the check before it is used.
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    return QFileInfo(music).isDir() ? music : QDir::homePath();
}

}  // namespace

void MainWindow::OnAddFiles()
{
    platform::OpenFilesRequest request;
    const QList<platform::AudioFilter> filters = platform::AudioFilters();
    for (const platform::AudioFilter& filter : filters)
        request.filters << filter.text;
    QString remembered;
    ReadSettingString(QStringLiteral("DefaultSelectExt"), remembered);
    // A missing or non-numeric setting becomes 0 here and is then looked up like any stored
    // number.
    request.filterIndex = FilterIndexOf(filters, remembered.toInt());
    request.folder = AddDialogFolder();
    const platform::OpenFilesAnswer answer = platform::OpenFiles(request);
    if (!answer.accepted) {
        WriteLog(QStringLiteral("Add dialog canceled."));
        return;
    }
    // Cleared only after the dialog was accepted, so canceling leaves the selection as it was.
    m_inputList->clearSelection();
    // The answer counts from 1: with five filters, 3 gives position 2, while 0 or 6 falls back to
    // the first filter.
    const int chosen =
        answer.filterIndex >= 1 && answer.filterIndex <= filters.size() ? answer.filterIndex - 1 : 0;
    // The filter's own number is saved rather than its position, as FilterIndexOf expects when the
    // dialog next opens.
    const int storedFilter = filters[chosen].stored;
    WriteLogInt("default index: %d", storedFilter);
    WriteSettingString(QStringLiteral("DefaultSelectExt"), QString::number(storedFilter));
    if (!answer.folder.isEmpty())
        WriteSettingString(kAddFolderSetting, answer.folder);

    int lastAdded = -1;
    QStringList refused;
    // Refusals and tag reports are gathered over the whole loop and shown in one box each at the
    // end; a duplicate still gets its own box from AddFileEntry along the way.
    QStringList tagErrors;
    for (const QString& path : answer.files) {
        // A name typed in the dialog passes whatever filter was shown; only kinds we convert stay.
        if (!SkinListView::AcceptsName(path)) {
            refused << QFileInfo(path).fileName();
            continue;
        }
        // The name was acceptable; this looks at the path itself, and its reason is added to the
        // name in the refusal list.
        if (const GivenPath given = ExamineGivenPath(path); given.kind != GivenPath::kAudioFile) {
            refused << QFileInfo(path).fileName() + QStringLiteral(": ") + given.reason;
            continue;
        }
        const int item = AddFileEntry(path, &tagErrors);
        if (item >= 0) {
            WriteLogStrings("File is added: %s, %s", QFileInfo(path).fileName(), path);
            lastAdded = item;
        }
    }
    // Of several added files only the last is selected; when none was added, the selection stays
    // cleared.
    if (lastAdded >= 0)
        m_inputList->selectionModel()->select(m_inputModel->index(lastAdded, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (!refused.isEmpty())
        platform::ShowMessage(
            QStringLiteral("Only audio files (WAV, MP3, FLAC, AIFF, Ogg, Opus) can be added:\n%1")
                .arg(platform::ListForMessage(refused)),
            m_title);
    ShowTagErrors(tagErrors);
}

void MainWindow::OnDeleteFiles()
{
    // The input list wins when both lists have a selection; with none in either, nothing is
    // deleted.
    SkinListView* list = !SelectedRows(*m_inputList).empty()    ? m_inputList
                         : !SelectedRows(*m_outputList).empty() ? m_outputList
                                                                : nullptr;
    if (list)
        DeleteSelectedEntries(list);
}

// Rows are turned into paths and entry ids before anything is removed, because removal shifts the
// rows and the player check at the end still needs the paths.
void MainWindow::DeleteSelectedEntries(SkinListView* list)
{
    const std::vector<int> rows = SelectedRows(*list);
    QStringList paths;
    for (const int row : rows)
        paths << ModelOf(list).PathAt(row);
    if (list == m_inputList) {
        // Input entries are removed through the batch, by id; output rows go straight from their
        // model.
        std::vector<EntryId> ids;
        for (const int row : rows)
            ids.push_back(m_inputModel->IdAt(row));
        m_batch->Remove(ids);
    } else {
        m_outputModel->RemoveRows(rows);
    }
    // A removed entry can no longer be stopped, paused or stepped from: the player lets it go.
    if (m_player->GetState() != FilePlayer::PlayerStopped && paths.contains(m_player->GetFile()))
        OnStop();
}

// Opens the folder of the last selected output row, after checking that the file can still be
// read. The result is 0 on every path and tells the caller nothing.
int MainWindow::OnOutputDoubleClick()
{
    const int row = LastSelectedRow(*m_outputList);
    if (row < 0)
        return 0;
    const QString path = m_outputModel->PathAt(row);
    // Must come before the open below: opening a FIFO for reading can block until something writes
    // to it.
    if (const QString kind = platform::SpecialFileKind(path); !kind.isEmpty()) {
        platform::ShowMessage(QStringLiteral("%1 is no longer a regular file but %2.").arg(path, kind), m_title);
        return 0;
    }
    // Opened only as a test, with nothing read: a deleted or unreadable file gets a box with the
    // system's reason instead of its folder.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        platform::ShowMessage(QStringLiteral("%1: %2").arg(path, file.errorString()), m_title);
        return 0;
    }
    file.close();
    const QString folder = QFileInfo(path).absolutePath();
    OpenOnDesktop(QUrl::fromLocalFile(folder),
                  QStringLiteral("No file manager could be started to show the folder %1.").arg(folder));
    return 0;
}
