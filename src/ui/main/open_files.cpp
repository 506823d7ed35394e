// Files and folders from outside: the command line, a second instance, drops, Add folder. Folders
// add the audio files below them, and remember where they came from so that a batch into an
// output folder keeps their tree.
#include "core/io/dialogs.h"
#include "ui/main/desktop_open.h"
#include "ui/main/list_controller.h"
#include "ui/main/list_selection.h"
#include "ui/main/path_opener.h"
#include "ui/main/file_table_model.h"

#include <QFileInfo>

void ListController::OpenFiles(const QStringList& paths)
{
    m_opener->Open(paths);
}

bool ListController::ListingFolders() const
{
    return m_opener->Busy();
}

void ListController::AddFolder()
{
    const QString folder =
        platform::BrowseForFolder(QStringLiteral("Add the audio files of a folder"), QString());
    if (!folder.isEmpty())
        OpenFiles({folder});
}

void ListController::ShowContainingFolder(ListSide side)
{
    const int row = LastSelectedRow(Selection(side));
    if (row < 0)
        return;
    const QString folder = QFileInfo(Model(side).PathAt(row)).absolutePath();
    ShowFolderOnDesktop(folder, m_title);
}

void ListController::SelectOnly(int row)
{
    if (::SelectOnly(*m_inputSelection, row))
        Q_EMIT RowShown(ListSide::Input, row);
}
