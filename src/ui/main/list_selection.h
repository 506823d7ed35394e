#pragma once

#include <vector>

class QAbstractItemView;

// The selection of a list view, by rows.

/// The selected rows, ascending.
std::vector<int> SelectedRows(const QAbstractItemView& view);
/// The highest selected row, or -1.
int LastSelectedRow(const QAbstractItemView& view);
/// Selects row and no other, makes it current and scrolls it into view.
void SelectOnly(QAbstractItemView& view, int row);
