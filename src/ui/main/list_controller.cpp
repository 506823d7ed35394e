// The input and output lists' commands: adding, deleting, the folders of listed files.
#include "ui/main/list_controller.h"

#include "core/audio/audio_kinds.h"
#include "core/batch/batch_model.h"
#include "core/io/dialogs.h"
#include "core/io/file.h"
#include "core/io/log.h"
#include "core/io/messagebox.h"
#include "core/mpeg/mpa_exception.h"
#include "core/settings/settings.h"
#include "ui/main/desktop_open.h"
#include "ui/main/given_paths.h"
#include "ui/main/input_list_model.h"
#include "ui/main/list_selection.h"
#include "ui/main/output_list_model.h"
#include "ui/main/path_opener.h"
#include "ui/skin/skin_list_view.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

ListController::ListController(QString title, const OutputSettings& options, QWidget* window)
    : QObject(window),
      m_title(std::move(title)),
      m_batch(std::make_unique<BatchModel>()),
      m_inputModel(std::make_unique<InputListModel>(*m_batch)),
      m_outputModel(std::make_unique<OutputListModel>()),
      m_inputSelection(std::make_unique<QItemSelectionModel>(m_inputModel.get())),
      m_outputSelection(std::make_unique<QItemSelectionModel>(m_outputModel.get()))
{
    // Made in the body, when the models and selections exist, because it is handed this
    // controller. It takes m_title since title has already been moved from.
    m_opener = std::make_unique<PathOpener>(*this, options, m_title, window);
    // Each converted file becomes a row of the output list, and what Add returns goes out as
    // RowShown so that a view can show that row.
    connect(m_batch.get(), &BatchModel::EntryConverted, this, [this](EntryId, const QString& target) {
        Q_EMIT RowShown(ListSide::Output, m_outputModel->Add(target));
    });
}

ListController::~ListController()
{
    // Members are destroyed in reverse order, the output model before the batch, and QObject's
    // destructor drops connections only after both. Were it not cut here, a signal sent while the
    // batch is destroyed would run the lambda on a model already gone.
    m_batch->disconnect(this);
}

FileTableModel& ListController::Model(ListSide side) const
{
    if (side == ListSide::Input)
        return *m_inputModel;
    return *m_outputModel;
}

QItemSelectionModel& ListController::Selection(ListSide side) const
{
    return side == ListSide::Input ? *m_inputSelection : *m_outputSelection;
}

// Three outcomes of AddFile are told apart: an error when an album image cannot be split, a
// negative row for a file already listed, and otherwise the new row. The first two show their box
// here and return -1 with tagErrors untouched, so a caller need not report them again.
int ListController::AddFileEntry(const QString& path, QStringList* tagErrors, const QString& root)
{
    // An album image lists as its tracks, each converted to a file of its own.
    QStringList reports;
    const Result<int> added = m_inputModel->AddFile(path, root, &reports);
    if (!added) {
        platform::ShowMessage(QStringLiteral("%1 cannot be split into its tracks: %2").arg(path, added.Reason()),
                              m_title);
        return -1;
    }
    const int row = *added;
    if (row < 0) {
        platform::ShowMessage(QStringLiteral("The file %1 is already in the list.").arg(path), m_title);
        return -1;
    }
    // A new entry below the visible rows would seem lost.
    Q_EMIT RowShown(ListSide::Input, row);
    if (tagErrors)
        *tagErrors << reports;
    else
        ShowTagErrors(reports);
    return row;
}

void ShowTagErrors(const QStringList& reports)
{
    if (reports.isEmpty())
        return;
    // The entries stay listed: an unreadable tag only leaves the estimate to the audio around it.
    QString text = reports.first();
    if (reports.size() > 1) {
        QStringList lines;
        // Line breaks inside a report become spaces, so that each report stays one line of the
        // list.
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
    for (int i = 0; i < filters.size(); ++i)
        if (filters[i].stored == stored)
            return i + 1;
    return 0;
}

const QString kAddFolderSetting = QStringLiteral("DefaultSelectFolder");

// Where the Add dialog opens: where it was last used, else the Music folder, else home.
QString AddDialogFolder()
{
    // A setting that cannot be read counts as empty, and a folder deleted since fails isDir; both
    // fall through to the Music folder.
    const QString folder = ReadSettingString(kAddFolderSetting).ValueOr(QString());
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    return QFileInfo(music).isDir() ? music : QDir::homePath();
}

}  // namespace

// Works in three stages: ask, remember the choices, then add. Refused names and unreadable tags
// are gathered over the loop and shown in one box each at the end, while a duplicate or an image
// that cannot be split is told by AddFileEntry as it comes up.
void ListController::AddFiles()
{
    platform::OpenFilesRequest request;
    const QList<platform::AudioFilter> filters = platform::AudioFilters();
    for (const platform::AudioFilter& filter : filters)
        request.filters << filter.text;
    const QString remembered = ReadSettingString(QStringLiteral("DefaultSelectExt")).ValueOr(QString());
    // A missing or non-numeric setting becomes 0 in toInt and is looked up like any other number.
    request.filterIndex = FilterIndexOf(filters, remembered.toInt());
    request.folder = AddDialogFolder();
    const platform::OpenFilesAnswer answer = platform::OpenFiles(request);
    if (!answer.accepted) {
        WriteLog(QStringLiteral("Add dialog canceled."));
        return;
    }
    m_inputSelection->clearSelection();
    // The dialog counts filters from 1: an answer of 3 means filters[2], while 0 or a number past
    // the end falls back to filters[0], so the list must not be empty.
    const int chosen =
        answer.filterIndex >= 1 && answer.filterIndex <= filters.size() ? answer.filterIndex - 1 : 0;
    // The filter's own stored number is kept, not its position, so the choice survives a
    // reordering of the filters.
    const int filterIndex = filters[chosen].stored;
    WriteLogInt("default index: %d", filterIndex);
    // A choice the store cannot keep is only forgotten; the log says so.
    static_cast<void>(WriteSettingString(QStringLiteral("DefaultSelectExt"), QString::number(filterIndex)));
    if (!answer.folder.isEmpty())
        static_cast<void>(WriteSettingString(kAddFolderSetting, answer.folder));

    int lastAdded = -1;
    QStringList refused;
    QStringList tagErrors;
    for (const QString& path : answer.files) {
        // A name typed in the dialog passes whatever filter was shown; only kinds we convert stay.
        if (!SkinListView::AcceptsName(path)) {
            refused << QFileInfo(path).fileName();
            continue;
        }
        // The name says nothing of what lies at the path; whatever is found there other than an
        // audio file is refused with its reason.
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
    // Only the last file added ends up selected, as the selection was cleared above. Rows takes in
    // all columns, which SelectedRows needs to count the row.
    if (lastAdded >= 0)
        m_inputSelection->select(m_inputModel->index(lastAdded, 0),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (!refused.isEmpty())
        platform::ShowMessage(
            QStringLiteral("Only audio files (WAV, MP3, FLAC, AIFF, Ogg, Opus) and CUE sheets can be added:\n%1")
                .arg(platform::ListForMessage(refused)),
            m_title);
    ShowTagErrors(tagErrors);
}

void ListController::DeleteSelection()
{
    if (!SelectedRows(*m_inputSelection).empty())
        DeleteSelected(ListSide::Input);
    else if (!SelectedRows(*m_outputSelection).empty())
        DeleteSelected(ListSide::Output);
}

void ListController::DeleteSelected(ListSide side)
{
    const std::vector<int> rows = SelectedRows(Selection(side));
    // Taken before the removal, after which the row numbers no longer lead to these entries.
    QStringList paths;
    for (const int row : rows)
        paths << Model(side).PlayedAs(row);
    if (side == ListSide::Input) {
        // Input entries belong to the batch model, which removes them by id rather than by row.
        std::vector<EntryId> ids;
        for (const int row : rows)
            ids.push_back(m_inputModel->IdAt(row));
        m_batch->Remove(ids);
    } else {
        m_outputModel->RemoveRows(rows);
    }
    Q_EMIT EntriesRemoved(paths);
}

void ListController::OpenOutputFolder()
{
    const int row = LastSelectedRow(*m_outputSelection);
    if (row < 0)
        return;
    const QString path = m_outputModel->PathAt(row);
    // Checked before the open below, which on a named pipe would wait for a writer.
    if (const QString kind = platform::SpecialFileKind(path); !kind.isEmpty()) {
        platform::ShowMessage(QStringLiteral("%1 is no longer a regular file but %2.").arg(path, kind), m_title);
        return;
    }
    // Nothing is read: opening only shows that the file is still there and readable, and gives the
    // error text if not.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        platform::ShowMessage(QStringLiteral("%1: %2").arg(path, file.errorString()), m_title);
        return;
    }
    file.close();
    const QString folder = QFileInfo(path).absolutePath();
    ShowFolderOnDesktop(folder, m_title);
}
