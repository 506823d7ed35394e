#pragma once

#include <memory>

class MainWindow;
class QMenu;

/// The input list's context menu, its actions enabled as the buttons are: Add files, Add folder,
/// Play, Tag editor, Open containing folder, Select all, Delete.
std::unique_ptr<QMenu> InputMenu(MainWindow& window);
/// The output list's context menu: Play, Open containing folder, Tag editor, Remove from list
/// (the files stay on disk).
std::unique_ptr<QMenu> OutputMenu(MainWindow& window);
