/*
 * Holds the output list's rows in a vector in the order they were added, with size and time stored
 * as text, so showing a cell does not look at the file again. Insertions and removals go through
 * the begin and end calls that keep attached views in step with the vector.
 */
#include "ui/main/output_list_model.h"

#include "ui/main/file_entry.h"

#include <algorithm>

OutputListModel::OutputListModel(QObject* parent)
    : FileTableModel({QStringLiteral("Output Directory"), QStringLiteral("Size"), QStringLiteral("Time")}, parent)
{
}

int OutputListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QString OutputListModel::PathAt(int row) const
{
    return row >= 0 && row < rowCount() ? m_rows[size_t(row)].path : QString();
}

int OutputListModel::Add(const QString& path)
{
    if (const int old = RowOf(path); old >= 0)
        RemoveRows({old});
    Row added{path, SizeText(path), TimeText(path)};
    // Counted after the old row has gone: with three rows and the file already at row 0, the new
    // row is 2, not 3.
    const int row = rowCount();
    beginInsertRows({}, row, row);
    m_rows.push_back(std::move(added));
    endInsertRows();
    return row;
}

void OutputListModel::RemoveRows(std::vector<int> rows)
{
    // Highest row first, so a removal never shifts one still to come; {1, 3, 1} becomes 3, 1, as a
    // repeated 1 would take the neighbour that moved up.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (const int row : rows) {
        if (row < 0 || row >= rowCount())
            continue;
        beginRemoveRows({}, row, row);
        m_rows.erase(m_rows.begin() + row);
        endRemoveRows();
    }
}

QString OutputListModel::CellText(int row, int column) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const Row& r = m_rows[size_t(row)];
    switch (column) {
    case 0: return r.path;
    case 1: return r.size;
    case 2: return r.time;
    default: return {};
    }
}
