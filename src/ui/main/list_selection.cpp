/*
 * Reads and sets a list's selection as row numbers. The overloads for views forward to those for
 * selection models, and a view without a selection model counts as having nothing selected.
 */
#include "ui/main/list_selection.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

#include <algorithm>

std::vector<int> SelectedRows(const QItemSelectionModel& selection)
{
    std::vector<int> rows;
    for (const QModelIndex& index : selection.selectedRows())
        rows.push_back(index.row());
    // selectedRows promises no order, and LastSelectedRow relies on the highest row being last.
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::vector<int> SelectedRows(const QAbstractItemView& view)
{
    return view.selectionModel() ? SelectedRows(*view.selectionModel()) : std::vector<int>{};
}

int LastSelectedRow(const QItemSelectionModel& selection)
{
    const std::vector<int> rows = SelectedRows(selection);
    return rows.empty() ? -1 : rows.back();
}

int LastSelectedRow(const QAbstractItemView& view)
{
    return view.selectionModel() ? LastSelectedRow(*view.selectionModel()) : -1;
}

bool SelectOnly(QItemSelectionModel& selection, int row)
{
    const QAbstractItemModel* model = selection.model();
    if (!model || row < 0 || row >= model->rowCount())
        return false;
    selection.setCurrentIndex(model->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return true;
}

void SelectOnly(QAbstractItemView& view, int row)
{
    // The row is checked against the selection's model but scrolled to in the view's, so both must
    // be the same one.
    if (view.selectionModel() && view.model() == view.selectionModel()->model() && SelectOnly(*view.selectionModel(), row))
        view.scrollTo(view.model()->index(row, 0));
}
