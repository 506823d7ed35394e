// Files and folders from outside: the command line, a second instance, drops, the input list's
// menu. Folders add the audio files below them, and remember where they came from so that a batch
// into an output folder keeps their tree.
#include "ui/main/desktop_notifier.h"
#include "core/batch/batch_model.h"
#include "ui/main/path_opener.h"
#include "core/audio/audio_kinds.h"
#include "core/io/dialogs.h"
#include "core/io/messagebox.h"
#include "core/io/shell.h"
#include "ui/main/main_window.h"
#include "ui/main/input_list_model.h"
#include "ui/main/list_selection.h"
#include "ui/skin/skin_list_view.h"

#include <QFileInfo>
#include <QMenu>

void MainWindow::OpenFiles(const QStringList& paths)
{
    m_opener->Open(paths);
}

bool MainWindow::ListingFolders() const
{
    return m_opener->Busy();
}

void MainWindow::OnAddFolder()
{
    const QString folder =
        platform::BrowseForFolder(QStringLiteral("Add the audio files of a folder"), QString());
    if (!folder.isEmpty())
        OpenFiles({folder});
}

void MainWindow::OnOpenContainingFolder()
{
    ShowContainingFolder(m_inputList);
}

void MainWindow::ShowContainingFolder(const SkinListView* list)
{
    const int row = LastSelectedRow(*list);
    if (row < 0)
        return;
    const QString folder = QFileInfo(ModelOf(list).PathAt(row)).absolutePath();
    if (!platform::ExploreFolder(folder))
        platform::ShowMessage(QStringLiteral("No file manager could be started to show %1.").arg(folder),
                              m_title);
}

std::unique_ptr<QMenu> MainWindow::InputMenu()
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

void MainWindow::ShowInputMenu(const QPoint& position)
{
    // The list's own right-click handling has already made the entry under the mouse the
    // selection (unless it was selected); the menu acts on the selection as it stands.
    const std::unique_ptr<QMenu> menu = InputMenu();
    menu->exec(m_inputList->viewport()->mapToGlobal(position));
}

void MainWindow::SelectOnly(int row)
{
    ::SelectOnly(*m_inputList, row);
}

void MainWindow::SetDesktopNotifier(std::unique_ptr<DesktopNotifier> notifier)
{
    m_desktop = std::move(notifier);
}

void MainWindow::BringToFront()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}
