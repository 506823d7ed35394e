/*
 * Keeps a copy of every row's mark, read from column 0, and compares it with the model whenever
 * data changes; a row whose mark differs is reported to assistive technology. Model signals drive
 * it: dataChanged compares and tells, insertions and removals shift the copy, and moves, layout
 * changes and resets read it afresh without telling. A position in m_marks is a row number, so the
 * copy must follow each structural change before the next comparison.
 */
#include "ui/skin/row_state_events.h"

#include "ui/skin/list_roles.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleTableInterface>

RowStateEvents::RowStateEvents(QAbstractItemView* view) : QObject(view), m_view(view)
{
    Follow();
}

void RowStateEvents::Follow()
{
    // The old connections go first: if the same model were followed twice, each insertion would
    // otherwise enter m_marks twice.
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    Reread();
    QAbstractItemModel* model = m_view->model();
    if (!model)
        return;
    const auto reread = [this] { Reread(); };
    m_connections << connect(
        model, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex& first, const QModelIndex& last) { RowsChanged(first.row(), last.row()); })
                  << connect(model, &QAbstractItemModel::rowsInserted, this,
                             [this](const QModelIndex&, int first, int last) {
                                 std::vector<int> added;
                                 // rowsInserted comes after the insertion, so the new rows can
                                 // already be read at their final places. With two marks held and
                                 // rows 1 to 2 inserted, the old row 1 moves to 3.
                                 for (int row = first; row <= last; ++row)
                                     added.push_back(MarkOf(row));
                                 m_marks.insert(m_marks.begin() + std::min<size_t>(first, m_marks.size()),
                                                added.begin(), added.end());
                             })
                  << connect(model, &QAbstractItemModel::rowsRemoved, this,
                             [this](const QModelIndex&, int first, int last) {
                                 const size_t from = std::min<size_t>(first, m_marks.size());
                                 // last is inclusive, hence the + 1: removing rows 2 to 4 of 6
                                 // erases positions 2, 3 and 4 and leaves three marks.
                                 const size_t to = std::min<size_t>(last + 1, m_marks.size());
                                 m_marks.erase(m_marks.begin() + from, m_marks.begin() + to);
                             })
                  << connect(model, &QAbstractItemModel::rowsMoved, this, reread)
                  << connect(model, &QAbstractItemModel::layoutChanged, this, reread)
                  << connect(model, &QAbstractItemModel::modelReset, this, reread);
}

int RowStateEvents::MarkOf(int row) const
{
    const QAbstractItemModel* model = m_view->model();
    return model->index(row, 0, m_view->rootIndex()).data(list_roles::Mark).toInt();
}

void RowStateEvents::Reread()
{
    m_marks.clear();
    if (const QAbstractItemModel* model = m_view->model())
        for (int row = 0; row < model->rowCount(m_view->rootIndex()); ++row)
            m_marks.push_back(MarkOf(row));
}

void RowStateEvents::RowsChanged(int first, int last)
{
    for (int row = std::max(first, 0); row <= last && size_t(row) < m_marks.size(); ++row) {
        const int mark = MarkOf(row);
        if (mark == m_marks[size_t(row)])
            continue;
        // The mark is recorded even when Tell finds no active reader, so a reader started later is
        // not told of old changes.
        m_marks[size_t(row)] = mark;
        Tell(row);
    }
}

void RowStateEvents::Tell(int row)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(m_view);
    QAccessibleTableInterface* cells = table ? table->tableInterface() : nullptr;
    if (!cells)
        return;
    // The row's first cell, and the current cell when it is another of the row's: the one a
    // reader re-reads. Every cell of every row would make a batch's end a flood that a reader
    // prunes, the batch's announcement with it.
    QList<int> columns{0};
    // Column 0 is already in the list, so the test for a column above 0 keeps that cell from being
    // reported twice. With the current cell at row 5, column 2, a change of row 5 reports columns
    // 0 and 2.
    if (const QModelIndex current = m_view->currentIndex(); current.row() == row && current.column() > 0)
        columns << current.column();
    for (const int column : columns)
        if (QAccessibleInterface* cell = cells->cellAt(row, column)) {
            QAccessibleEvent event(cell, QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&event);
        }
}
