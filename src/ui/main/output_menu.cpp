// The output list's context menu: what a user does with a converted file.
#include "ui/main/list_selection.h"
#include "ui/main/output_list_model.h"
#include "ui/main/main_window.h"
#include "ui/skin/skin_list_view.h"

#include <QMenu>

std::unique_ptr<QMenu> MainWindow::OutputMenu()
{
    auto menu = std::make_unique<QMenu>();
    // As the buttons: nothing that touches the lists or the player while a batch runs, which
    // adds to this list as it goes.
    const bool idle = !JobRunning();
    const int row = LastSelectedRow(*m_outputList);
    const bool any = row >= 0;
    const auto add = [&menu](const QString& text, bool enabled, auto handler) {
        QAction* action = menu->addAction(text);
        action->setEnabled(enabled);
        QObject::connect(action, &QAction::triggered, menu.get(), handler);
    };
    add(QStringLiteral("Play"), idle && any, [this] { PlayEntry(m_outputList, LastSelectedRow(*m_outputList)); });
    add(QStringLiteral("Open containing folder"), any, [this] { ShowContainingFolder(m_outputList); });
    add(QStringLiteral("Tag editor"), idle && any,
        [this] { EditTags(m_outputModel->PathAt(LastSelectedRow(*m_outputList))); });
    menu->addSeparator();
    add(QStringLiteral("Remove from list"), idle && any, [this] { DeleteSelectedEntries(m_outputList); });
    return menu;
}

void MainWindow::ShowOutputMenu(const QPoint& position)
{
    const std::unique_ptr<QMenu> menu = OutputMenu();
    menu->exec(m_outputList->viewport()->mapToGlobal(position));
}
