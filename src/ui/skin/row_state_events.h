#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>

#include <vector>

class QAbstractItemView;

/// Tells assistive technology when a row of a skinned list changes state (queued, converted,
/// failed, playing, …): the row's first cell (and the current cell, when it is another of the
/// row's) reports that its description, the row's status in words, changed; that is what a
/// screen reader on the table re-reads. Progress within a state
/// tells nothing, so that a converting row does not flood the reader. UI thread only.
class RowStateEvents : public QObject {
    Q_OBJECT
public:
    /// Follows view's model from now on (and the model set later through Follow).
    explicit RowStateEvents(QAbstractItemView* view);

    /// Starts over with the view's current model.
    void Follow();

private:
    int MarkOf(int row) const;
    void Reread();
    void RowsChanged(int first, int last);
    void Tell(int row);

    QAbstractItemView* m_view;  // the parent
    std::vector<int> m_marks;   // by row, as last told
    QList<QMetaObject::Connection> m_connections;
};
