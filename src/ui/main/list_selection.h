#pragma once

#include <vector>

class QAbstractItemView;
class QItemSelectionModel;

// The selection of a list, by rows.

/// The selected rows, ascending.
std::vector<int> SelectedRows(const QItemSelectionModel& selection);
std::vector<int> SelectedRows(const QAbstractItemView& view);
/// The highest selected row, or -1.
int LastSelectedRow(const QItemSelectionModel& selection);
int LastSelectedRow(const QAbstractItemView& view);
/// Selects row and no other and makes it current; false when there is no such row.
bool SelectOnly(QItemSelectionModel& selection, int row);
/// The same in a view, which also scrolls the row into view.
void SelectOnly(QAbstractItemView& view, int row);
