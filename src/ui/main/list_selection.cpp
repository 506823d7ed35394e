#include "ui/main/list_selection.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

#include <algorithm>

std::vector<int> SelectedRows(const QAbstractItemView& view)
{
    std::vector<int> rows;
    if (const QItemSelectionModel* selection = view.selectionModel())
        for (const QModelIndex& index : selection->selectedRows())
            rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

int LastSelectedRow(const QAbstractItemView& view)
{
    const std::vector<int> rows = SelectedRows(view);
    return rows.empty() ? -1 : rows.back();
}

void SelectOnly(QAbstractItemView& view, int row)
{
    QItemSelectionModel* selection = view.selectionModel();
    if (!selection || !view.model() || row < 0 || row >= view.model()->rowCount())
        return;
    const QModelIndex index = view.model()->index(row, 0);
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view.scrollTo(index);
}
