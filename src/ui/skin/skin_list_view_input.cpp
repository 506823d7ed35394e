// The list view's answers to the mouse, the keyboard and drops.
#include "ui/skin/skin_list_view.h"

#include "core/audio/audio_kinds.h"
#include "core/tags/cue_sheet.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>

#include <algorithm>
#include <optional>

// Mouse and keys both move through here. Rows beyond either end are clamped, so callers may pass
// current - 1 or current + page unchecked; an empty list or a missing model changes nothing.
void SkinListView::MoveTo(int row, Extent extent)
{
    const int count = model() ? model()->rowCount(rootIndex()) : 0;
    if (count == 0)
        return;
    row = std::clamp(row, 0, count - 1);
    const QModelIndex index = model()->index(row, 0, rootIndex());
    QItemSelectionModel* selection = selectionModel();
    using Flag = QItemSelectionModel::SelectionFlag;
    switch (extent) {
    case Extent::Only: selection->setCurrentIndex(index, Flag::ClearAndSelect | Flag::Rows); break;
    case Extent::Toggle: selection->setCurrentIndex(index, Flag::Toggle | Flag::Rows); break;
    case Extent::Keep: selection->setCurrentIndex(index, Flag::NoUpdate); break;
    case Extent::Extend: {
        // Without a usable anchor (none yet, or past the end after rows were removed) the range
        // starts at the target row itself. With the anchor at 5, going to row 2 selects 2 to 5,
        // and then going to row 8 selects 5 to 8.
        const int from = m_anchor >= 0 && m_anchor < count ? m_anchor : row;
        const int lastColumn = std::max(model()->columnCount(rootIndex()) - 1, 0);
        const QItemSelection range(model()->index(std::min(from, row), 0, rootIndex()),
                                   model()->index(std::max(from, row), lastColumn, rootIndex()));
        // setCurrentIndex calls currentChanged, which would make the target row the new anchor;
        // the flag holds that off, so that the next Shift step still extends from the same row.
        m_keepAnchor = true;
        selection->setCurrentIndex(index, Flag::NoUpdate);
        m_keepAnchor = false;
        m_anchor = from;
        selection->select(range, Flag::ClearAndSelect | Flag::Rows);
        break;
    }
    }
    scrollTo(index);
}

int SkinListView::LastSelectedRow() const
{
    int last = -1;
    // The selection model promises no row order, so the highest row is searched for; -1 means
    // nothing is selected.
    for (const QModelIndex& index : selectionModel()->selectedRows())
        last = std::max(last, index.row());
    return last;
}

void SkinListView::RequestMenuAtCurrentRow()
{
    const QRect row = CurrentRowRect();
    // The point is in viewport coordinates; without a current row the menu opens at the viewport's
    // top left corner.
    Q_EMIT customContextMenuRequested(row.isEmpty() ? QPoint(0, 0) : row.center());
}

// Replaces the base class's press handling entirely, so the selection changes only as MoveTo and
// clearSelection say.
void SkinListView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (event->button() == Qt::LeftButton) {
        if (!index.isValid()) {
            // With Shift or Ctrl held, a click that misses the rows keeps the selection, so a slip
            // does not lose a choice built up row by row.
            if (!shift && !ctrl)
                clearSelection();
        } else {
            // Shift wins when both modifiers are held.
            MoveTo(index.row(), shift ? Extent::Extend : ctrl ? Extent::Toggle : Extent::Only);
        }
    } else if (event->button() == Qt::RightButton && !shift && !ctrl) {
        // The menu acts on the selection: a click outside it makes the clicked row the whole
        // selection, so that Delete removes only what the user pointed at.
        if (!index.isValid())
            clearSelection();
        else
            MoveTo(index.row(),
                   selectionModel()->isRowSelected(index.row(), rootIndex()) ? Extent::Keep : Extent::Only);
    }
    event->accept();
}

void SkinListView::mouseMoveEvent(QMouseEvent* event)
{
    // No selecting by dragging: a press chooses, as the list always did.
    event->accept();
}

void SkinListView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void SkinListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // The selection is left alone here: the first press of the pair has already set it.
    Q_EMIT ItemDoubleClicked(index.isValid() ? index.row() : -1);
    event->accept();
}

// A key is either answered on the spot, turned into a target row for MoveTo, or left to the base
// class when no target was set.
void SkinListView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        event->accept();
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    // One row less than fits, so that a row of the old page stays in sight: with 10 visible rows
    // Page Down goes from row 20 to 29. The lower bound of 1 keeps the key moving in a very low
    // list.
    const int page = std::max(VisibleRows() - 1, 1);
    std::optional<int> target;  // where a moving key goes
    switch (event->key()) {
    case Qt::Key_Delete:
        Q_EMIT DeleteRequested();
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Enter plays; it never reaches the dialog, which would end the program on it.
        const bool currentSelected = current >= 0 && selectionModel()->isRowSelected(current, rootIndex());
        // The current row may lie outside the selection, for instance after Ctrl and an arrow key;
        // then the last selected row is taken, and with no selection nothing is emitted.
        if (const int row = currentSelected ? current : LastSelectedRow(); row >= 0)
            Q_EMIT ItemActivated(row);
        event->accept();
        return;
    }
    case Qt::Key_Menu:
        RequestMenuAtCurrentRow();
        event->accept();
        return;
    case Qt::Key_F10:
        if (shift && !ctrl) {
            RequestMenuAtCurrentRow();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Space:
        // Together with Ctrl and the arrows this picks scattered rows from the keyboard: the
        // arrows move the current row, Space toggles it.
        if (ctrl && current >= 0) {
            MoveTo(current, Extent::Toggle);
            event->accept();
            return;
        }
        break;
    // Without a current row, Up and Down both start at the first row.
    case Qt::Key_Up: target = current < 0 ? 0 : current - 1; break;
    case Qt::Key_Down: target = current < 0 ? 0 : current + 1; break;
    case Qt::Key_Home: target = 0; break;
    // An empty list gives -1 here, which does no harm as MoveTo returns before using it.
    case Qt::Key_End: target = model() ? model()->rowCount(rootIndex()) - 1 : 0; break;
    case Qt::Key_PageUp: target = current - page; break;
    case Qt::Key_PageDown: target = current < 0 ? page : current + page; break;
    default: break;
    }
    if (!target) {
        QTableView::keyPressEvent(event);
        return;
    }
    // Ctrl moves the current row and leaves the selection as it is.
    MoveTo(*target, shift ? Extent::Extend : ctrl ? Extent::Keep : Extent::Only);
    event->accept();
}

bool SkinListView::event(QEvent* event)
{
    // The Menu key has already asked for the menu at the current row (keyPressEvent); the
    // context-menu event some window systems send after it would ask again, at the pointer.
    if (event->type() == QEvent::ContextMenu
        && static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        event->accept();
        return true;
    }
    return QTableView::event(event);
}

void SkinListView::wheelEvent(QWheelEvent* event)
{
    // Accepted before the modifier check, so that a wheel turn with Shift or Ctrl does not pass on
    // to the parent widget.
    event->accept();
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))
        return;
    // Touchpads and fine wheels send small steps: they add up to a row.
    m_wheelRest += event->angleDelta().y();
    // The division rounds towards zero and the remainder keeps its sign, so both directions behave
    // alike: three steps of 50 make 150, which scrolls one row and leaves 30 for the next event.
    const int rows = m_wheelRest / 120;
    m_wheelRest -= rows * 120;
    QScrollBar* bar = verticalScrollBar();
    // A positive delta means scrolling up, towards lower values. The bar counts in rows because
    // the view scrolls per item, and it clamps the value at its ends.
    bar->setValue(bar->value() - rows);
}

// Drops

QStringList ListablePaths(const QStringList& paths)
{
    QStringList kept;
    for (const QString& path : paths)
        if (SkinListView::AcceptsName(path) || QFileInfo(path).isDir())
            kept.append(path);
    return kept;
}

bool SkinListView::AcceptsName(const QString& path)
{
    return platform::IsAudioName(path) || IsCueSheetName(path);
}

// A drop lists the files and leaves them where they are: it is a copy, never a move, whatever the
// source proposes.
void SkinListView::dragEnterEvent(QDragEnterEvent* event)
{
    // Only the presence of URLs is checked here; which of them can be listed is decided at the
    // drop.
    if (event->mimeData()->hasUrls()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void SkinListView::dragMoveEvent(QDragMoveEvent* event)
{
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void SkinListView::dropEvent(QDropEvent* event)
{
    QStringList local;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            local.append(url.toLocalFile());
    // A drop with nothing listable is still accepted but emits no signal, so receivers get at
    // least one path.
    if (const QStringList paths = ListablePaths(local); !paths.isEmpty())
        Q_EMIT FilesDropped(paths);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}
