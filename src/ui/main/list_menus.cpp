// The lists' context menus: what a user does with a listed or a converted file.
#include "ui/main/list_menus.h"

#include "ui/main/conversion_controller.h"
#include "ui/main/file_table_model.h"
#include "ui/main/input_list_model.h"
#include "ui/main/list_controller.h"
#include "ui/main/list_selection.h"
#include "ui/main/main_window.h"
#include "ui/main/player_controller.h"
#include "ui/skin/skin_list_view.h"

#include <QMenu>

namespace {

// Adds an action that runs handler, enabled or not.
template <typename Handler>
void AddAction(QMenu& menu, const QString& text, bool enabled, Handler handler)
{
    QAction* action = menu.addAction(text);
    action->setEnabled(enabled);
    // The menu is the connection's context, so the handler is dropped along with it.
    QObject::connect(action, &QAction::triggered, &menu, handler);
}

}  // namespace

// The enabled states are fixed when the menu is built, so a later showing needs a newly built one
// to be up to date. The handlers keep references to the window's controllers, so the menu, which
// the caller owns, must not be used after the window is gone.
std::unique_ptr<QMenu> InputMenu(MainWindow& window)
{
    auto menu = std::make_unique<QMenu>();
    ListController& lists = window.Lists();
    PlayerController& player = window.Players();
    const bool idle = !window.Conversions().Running();
    const bool any = LastSelectedRow(lists.Selection(ListSide::Input)) >= 0;
    AddAction(*menu, QStringLiteral("Add files…"), idle, [&lists] { lists.AddFiles(); });
    AddAction(*menu, QStringLiteral("Add folder…"), idle, [&lists] { lists.AddFolder(); });
    menu->addSeparator();
    // The row is looked up when the action runs, not when the menu is built; of several selected
    // rows the highest-numbered one plays.
    AddAction(*menu, QStringLiteral("Play"), idle && any, [&lists, &player] {
        player.PlayEntry(ListSide::Input, LastSelectedRow(lists.Selection(ListSide::Input)));
    });
    AddAction(*menu, QStringLiteral("Tag editor"), idle && any, [&lists] { lists.EditSelectedTags(); });
    // Needs a selection but not an idle batch, as showing a folder changes neither list.
    AddAction(*menu, QStringLiteral("Open containing folder"), any,
              [&lists] { lists.ShowContainingFolder(ListSide::Input); });
    menu->addSeparator();
    SkinListView* view = window.InputList();
    AddAction(*menu, QStringLiteral("Select all"), lists.InputModel().rowCount() > 0, [view] { view->selectAll(); });
    AddAction(*menu, QStringLiteral("Delete"), idle && any, [&lists] { lists.DeleteSelected(ListSide::Input); });
    return menu;
}

std::unique_ptr<QMenu> OutputMenu(MainWindow& window)
{
    auto menu = std::make_unique<QMenu>();
    ListController& lists = window.Lists();
    PlayerController& player = window.Players();
    // As the buttons: nothing that touches the lists or the player while a batch runs, which
    // adds to this list as it goes.
    const bool idle = !window.Conversions().Running();
    const bool any = LastSelectedRow(lists.Selection(ListSide::Output)) >= 0;
    // The handlers take this lambda by copy, since the local is gone by the time an action runs;
    // what it refers to is the window's own controller.
    const auto last = [&lists] { return LastSelectedRow(lists.Selection(ListSide::Output)); };
    AddAction(*menu, QStringLiteral("Play"), idle && any, [&player, last] { player.PlayEntry(ListSide::Output, last()); });
    AddAction(*menu, QStringLiteral("Open containing folder"), any,
              [&lists] { lists.ShowContainingFolder(ListSide::Output); });
    // Takes the path of the highest selected row: with rows 2 and 5 selected, the file of row 5 is
    // edited. The input menu leaves the choice to EditSelectedTags.
    AddAction(*menu, QStringLiteral("Tag editor"), idle && any,
              [&lists, last] { lists.EditTags(lists.Model(ListSide::Output).PathAt(last())); });
    menu->addSeparator();
    AddAction(*menu, QStringLiteral("Remove from list"), idle && any,
              [&lists] { lists.DeleteSelected(ListSide::Output); });
    return menu;
}
