// The list's answers to the mouse, the keyboard and drops.
#include "wav_list_ctrl.h"

#include "wav_list_view.h"
#include "wav_verticle_scrollbar.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>

// Remembers each item's state, clears the selection, runs change, then repaints only the shown
// rows whose state differs. change may alter states but not add or remove items, because before is
// matched to m_items by index. An empty change just clears the selection.
template <class Change>
void CWavListCtrl::ChangeSelection(Change change)
{
    std::vector<ItemState> before;
    before.reserve(m_items.size());
    for (Item& it : m_items) {
        before.push_back(it.state);
        it.state = kItemNotSelected;
    }
    change();
    for (int i = m_top; i < std::min(m_top + VisibleRows(), GetItemCount()); ++i)
        if (m_items[size_t(i)].state != before[size_t(i)])
            InvalidateItem(i);
}

int CWavListCtrl::HitTest(const QPoint& point) const
{
    // The header has to be ruled out first: integer division rounds toward zero, so y 15 with
    // 12-pixel rows would give (15 - 20) / 12 = 0 and hit the first row. With m_top 7, y 50 gives
    // row 2, item 9.
    if (point.y() < kHeaderHeight || point.x() < 0 || point.x() >= width())
        return -1;
    const int row = (point.y() - kHeaderHeight) / m_rowHeight;
    const int item = m_top + row;
    return row < VisibleRows() && item < GetItemCount() ? item : -1;
}

void CWavListCtrl::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    const int item = HitTest(event->position().toPoint());
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (event->button() == Qt::LeftButton) {
        if (item < 0) {
            if (!shift && !ctrl)
                ChangeSelection([] {});
        } else if ((!shift && !ctrl) || m_anchor < 0 || m_anchor >= GetItemCount()) {
            // Also reached with Shift or Ctrl held when the anchor is unset or past the last item,
            // as there is then no row to extend from.
            ChangeSelection([&] { Select(item); });
            m_anchor = item;
        } else if (shift) {
            // The anchor stays put, so successive Shift clicks span from the same row: with anchor
            // 5, a click on 2 selects 2 to 5, and a next one on 8 selects 5 to 8. Shift wins when
            // Ctrl is held too.
            const int from = std::min(m_anchor, item);
            const int to = std::max(m_anchor, item);
            ChangeSelection([&] {
                for (int i = from; i <= to; ++i)
                    Select(i);
            });
        } else {
            // Ctrl toggles one row and keeps the others, so it bypasses ChangeSelection, which
            // would clear them first.
            ItemState& state = m_items[size_t(item)].state;
            state = state == kItemSelected ? kItemNotSelected : kItemSelected;
            m_anchor = item;
            InvalidateItem(item);
        }
    } else if (event->button() == Qt::RightButton) {
        if (item >= 0 && !shift && !ctrl) {
            // The menu acts on the selection: a click outside it makes the clicked row the whole
            // selection, so that Delete removes only what the user pointed at.
            if (!IsSelected(item))
                ChangeSelection([&] { Select(item); });
            m_anchor = item;
        } else if (item < 0 && !shift && !ctrl) {
            ChangeSelection([] {});
        }
        update();
    }
}

void CWavListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Carries -1 when the double click hits no item, so receivers must check the index.
    Q_EMIT ItemDoubleClicked(HitTest(event->position().toPoint()));
}

void CWavListCtrl::SelectAll()
{
    ChangeSelection([this] {
        for (int i = 0; i < GetItemCount(); ++i)
            Select(i);
    });
}

void CWavListCtrl::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Delete: Q_EMIT DeleteRequested(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter plays; it never reaches the dialog, which would end the program on it.
        if (const int item = IsSelected(m_anchor) ? m_anchor : GetLastSelected(); item >= 0)
            Q_EMIT ItemActivated(item);
        return;
    case Qt::Key_Up:
    case Qt::Key_Down: break;
    default: QWidget::keyPressEvent(event); return;
    }
    // Stays -1 at either end of the list and while there is no anchor; the selection is then left
    // alone.
    int next = -1;
    if (event->key() == Qt::Key_Up && m_anchor > 0)
        next = m_anchor - 1;
    else if (event->key() == Qt::Key_Down && m_anchor >= 0 && m_anchor < GetItemCount() - 1)
        next = m_anchor + 1;
    if (next >= 0) {
        m_anchor = next;
        ChangeSelection([&] { Select(next); });
        EnsureVisible(next);
    }
    if (m_scrollBar)
        m_scrollBar->RedrawBar();
}

void CWavListCtrl::wheelEvent(QWheelEvent* event)
{
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))
        return;
    // One wheel notch is 120 units, negative toward the user: -240 gives -2 and scrolls down two
    // rows.
    const int rows = event->angleDelta().y() / 120;
    if (rows < 0)
        ScrollDown(-rows);
    else if (rows > 0)
        ScrollUp(rows);
    if (m_scrollBar)
        m_scrollBar->RedrawBar();
}

// Drops

bool CWavListCtrl::AcceptsName(const QString& path)
{
    return CWavListView::AcceptsName(path);
}

int CWavListCtrl::AcceptDroppedFiles(const QStringList& paths)
{
    // Stored before the event goes out, since sendEvent runs the parent's handler before returning
    // and the paths must be in place by then. Each drop replaces the previous list, even when
    // nothing in it can be listed.
    m_droppedFiles = ListablePaths(paths);
    if (!m_droppedFiles.isEmpty() && parentWidget()) {
        FilesDroppedEvent dropped(this, int(m_droppedFiles.size()));
        QCoreApplication::sendEvent(parentWidget(), &dropped);
    }
    return int(m_droppedFiles.size());
}

void CWavListCtrl::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CWavListCtrl::dragMoveEvent(QDragMoveEvent* event)
{
    event->acceptProposedAction();
}

void CWavListCtrl::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    AcceptDroppedFiles(paths);
    event->acceptProposedAction();
}
