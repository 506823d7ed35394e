/*
 * Answers a view's questions about a flat table of files by turning a role into a call of the row
 * functions that a subclass supplies, and lays the player's mark over the batch's. The playing
 * file is remembered by its PlayedAs name and not by its row, so the mark stays with the file when
 * rows are inserted or removed. Changes reach the views through RowsChanged, after which they ask
 * data again.
 */
#include "ui/main/file_table_model.h"

#include "ui/main/file_entry.h"

#include "core/base/text.h"

FileTableModel::FileTableModel(QStringList headings, QObject* parent)
    : QAbstractTableModel(parent), m_headings(std::move(headings))
{
}

int FileTableModel::columnCount(const QModelIndex& parent) const
{
    // A table's cells have no children, so a valid parent has no columns.
    return parent.isValid() ? 0 : int(m_headings.size());
}

QVariant FileTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_headings.size() ? QVariant(m_headings[section]) : QVariant();
    return QString::number(section + 1);  // a screen reader's row number
}

RowMark FileTableModel::MarkAt(int row) const
{
    // A converted row that is being played shows the player's mark, and its batch mark again once
    // SetPlaying gets an empty name; a failed row shows its failure throughout.
    const RowMark batch = BatchMark(row);
    if (batch == RowMark::Failed)
        return batch;
    if (!m_playingPath.isEmpty() && PlayedAs(row) == m_playingPath)
        return ToRowMark(m_playingMark);
    return batch;
}

QVariant FileTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole: return CellText(row, index.column());
    // A reader hears a name as the row paints it: a control code made visible, never sent raw.
    case Qt::AccessibleTextRole: return platform::EscapedControls(CellText(row, index.column()));
    case list_roles::Path: return PathAt(row);
    case list_roles::Progress: return ProgressAt(row);
    case list_roles::Mark: return int(MarkAt(row));
    case Qt::AccessibleDescriptionRole: return StatusText(row);
    case Qt::ToolTipRole: {
        // The path, what the file holds, and what the last batch made of it.
        QString text = AboutText(row);
        if (const QString status = StatusText(row); !status.isEmpty())
            text += QLatin1Char('\n') + status;
        return text;
    }
    default: return {};
    }
}

QString FileTableModel::AboutText(int row) const
{
    const QString path = PathAt(row);
    const QString details = EntryDetails(path);
    return details.isEmpty() ? path : path + QLatin1Char('\n') + details;
}

int FileTableModel::RowOf(const QString& path) const
{
    for (int row = 0; row < rowCount(); ++row)
        if (PathAt(row) == path)
            return row;
    return -1;
}

int FileTableModel::RowPlayedAs(const QString& playedAs) const
{
    for (int row = 0; row < rowCount(); ++row)
        if (PlayedAs(row) == playedAs)
            return row;
    return -1;
}

void FileTableModel::SetPlaying(const QString& playedAs, PlayingMark mark)
{
    if (playedAs == m_playingPath && mark == m_playingMark)
        return;
    // The old row is looked up before m_playingPath is overwritten, because it has to be redrawn
    // without its mark.
    const int before = m_playingPath.isEmpty() ? -1 : RowPlayedAs(m_playingPath);
    m_playingPath = playedAs;
    m_playingMark = mark;
    if (before >= 0)
        RowsChanged(before, before);
    // When only the mark changes, both lookups find the same row, which was reported just above.
    if (const int now = playedAs.isEmpty() ? -1 : RowPlayedAs(playedAs); now >= 0 && now != before)
        RowsChanged(now, now);
}

void FileTableModel::RowsChanged(int first, int last)
{
    // Without columns the last index would be in column -1, so nothing is reported.
    if (first <= last && columnCount() > 0)
        Q_EMIT dataChanged(index(first, 0), index(last, columnCount() - 1));
}
