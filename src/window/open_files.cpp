// Files and folders from outside: the command line, a second instance, drops, the input list's
// menu. Folders add the audio files below them, and remember where they came from so that a batch
// into an output folder keeps their tree.
#include "desktop_notifier.h"
#include "engine/batch_model.h"
#include "engine/source_search.h"
#include "given_paths.h"
#include "platform/audio_kinds.h"
#include "platform/dialogs.h"
#include "platform/messagebox.h"
#include "platform/shell.h"
#include "quillet_dlg.h"
#include "input_list_model.h"
#include "list_selection.h"
#include "skin/wav_list_view.h"

#include <QFileInfo>
#include <QMenu>

void CQuilletDlg::OpenFiles(const QStringList& paths)
{
    QStringList refused;  // "path: reason"
    QStringList tagErrors;
    int lastAdded = -1;
    for (const QString& path : paths) {
        const GivenPath given = ExamineGivenPath(path);
        int item = -1;
        if (given.kind == GivenPath::kFolder)
            item = AddFolderEntries(path, refused, tagErrors);
        else if (given.kind == GivenPath::kRefused)
            refused << path + QStringLiteral(": ") + given.reason;
        else if (m_batch->Find(path))
            refused << path + QStringLiteral(": already in the list");  // one box for them all
        else
            item = AddFileEntry(path, &tagErrors);
        if (item >= 0)
            lastAdded = item;
    }
    if (lastAdded >= 0)
        SelectOnly(lastAdded);
    if (!refused.isEmpty())
        platform::ShowMessage(
            QStringLiteral("Not added:\n%1").arg(platform::ListForMessage(refused)), m_title);
    ShowTagErrors(tagErrors);
}

int CQuilletDlg::AddFolderEntries(const QString& folder, QStringList& refused, QStringList& tagErrors)
{
    const QString root = QFileInfo(folder).absoluteFilePath();
    int lastAdded = -1;
    int already = 0;
    // The output folder is never searched: its files are an earlier batch's outputs.
    const QString outputDir =
        m_outputOptions->OutputOpt() == kOutputToFolder ? m_outputOptions->OutputPath() : QString();
    const SourceSearch search = SearchSources(root, ConvertTo::Auto, outputDir, false);
    for (const SearchProblem& problem : search.problems)
        refused << problem.shownPath + QStringLiteral(": ") + problem.reason;
    for (const FoundSource& found : search.found) {
        if (m_batch->Find(found.path)) {
            ++already;  // one box for them all, not one each
            continue;
        }
        lastAdded = AddFileEntry(found.path, &tagErrors, root);
    }
    if (already > 0)
        platform::ShowMessage(
            QStringLiteral("%1 file(s) of %2 were already in the list.").arg(already).arg(root), m_title);
    return lastAdded;
}

void CQuilletDlg::OnAddFolder()
{
    const QString folder =
        platform::BrowseForFolder(QStringLiteral("Add the audio files of a folder"), QString());
    if (!folder.isEmpty())
        OpenFiles({folder});
}

void CQuilletDlg::OnOpenContainingFolder()
{
    const int row = LastSelectedRow(*m_inputList);
    if (row < 0)
        return;
    const QString folder = QFileInfo(m_inputModel->PathAt(row)).absolutePath();
    if (!platform::ExploreFolder(folder))
        platform::ShowMessage(QStringLiteral("No file manager could be started to show %1.").arg(folder),
                              m_title);
}

std::unique_ptr<QMenu> CQuilletDlg::InputMenu()
{
    auto menu = std::make_unique<QMenu>();
    const bool idle = !JobRunning();
    const bool any = LastSelectedRow(*m_inputList) >= 0;
    auto add = [&menu](const QString& text, bool enabled, auto handler) {
        QAction* action = menu->addAction(text);
        action->setEnabled(enabled);
        QObject::connect(action, &QAction::triggered, menu.get(), handler);
    };
    add(QStringLiteral("Add files…"), idle, [this] { OnAddFiles(); });
    add(QStringLiteral("Add folder…"), idle, [this] { OnAddFolder(); });
    menu->addSeparator();
    add(QStringLiteral("Play"), idle && any,
        [this] { PlayEntry(m_inputList, LastSelectedRow(*m_inputList)); });
    add(QStringLiteral("Tag editor"), idle && any, [this] { OnTagEditor(); });
    add(QStringLiteral("Open containing folder"), any, [this] { OnOpenContainingFolder(); });
    menu->addSeparator();
    add(QStringLiteral("Select all"), m_inputModel->rowCount() > 0, [this] { m_inputList->selectAll(); });
    add(QStringLiteral("Delete"), idle && any, [this] { DeleteSelectedEntries(m_inputList); });
    return menu;
}

void CQuilletDlg::ShowInputMenu(const QPoint& position)
{
    // The list's own right-click handling has already made the entry under the mouse the
    // selection (unless it was selected); the menu acts on the selection as it stands.
    const std::unique_ptr<QMenu> menu = InputMenu();
    menu->exec(m_inputList->viewport()->mapToGlobal(position));
}

void CQuilletDlg::SelectOnly(int row)
{
    ::SelectOnly(*m_inputList, row);
}

void CQuilletDlg::SetDesktopNotifier(std::unique_ptr<DesktopNotifier> notifier)
{
    m_desktop = std::move(notifier);
}

void CQuilletDlg::BringToFront()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}
