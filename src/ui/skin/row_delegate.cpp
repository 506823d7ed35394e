#include "ui/skin/row_delegate.h"

#include "ui/skin/plain_text.h"

#include "core/base/text.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

RowDelegate::RowDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void RowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    // The row spans the viewport, so that the last column's highlight and the progress bar reach
    // its right edge as they did before the columns were cells.
    const auto* view = qobject_cast<const QAbstractScrollArea*>(option.widget);
    const int rowWidth = view ? view->viewport()->width() : option.rect.right() + 1;
    const QRect row(0, option.rect.top(), rowWidth, option.rect.height());
    QRect part = option.rect;
    if (index.column() == index.model()->columnCount(index.parent()) - 1)
        part.setRight(row.right());

    const bool selected = option.state & QStyle::State_Selected;
    // The row's own roles live on its first cell.
    const QModelIndex first = index.siblingAtColumn(0);
    const QVariant progress = first.data(list_roles::Progress);
    const int percent = progress.isValid() ? progress.toInt() : -1;
    const auto mark = RowMark(first.data(list_roles::Mark).toInt());

    painter->save();
    painter->setClipRect(part);
    PaintRowFill(*painter, row, part, m_look, selected, percent);
    painter->setFont(option.font);
    // The rows keep the skin's colours; the text takes one that reads on them.
    painter->setPen(RowTextColour(m_look, mark, RowBackground(m_look, selected, percent >= 0)));
    // One line: a name's line break or escape code shows as \x0a, not as a raw control code.
    const QString text = platform::EscapedControls(index.data(Qt::DisplayRole).toString());
    const QFontMetrics metrics(option.font);
    if (index.column() == 0) {
        // A look without column widths measures the first cell on the cell itself.
        PaintFirstCell(*painter, FirstCellRect(option.rect, ListLook(), metrics), mark, text);
    } else {
        PaintCell(*painter, CellRect(option.rect, option.rect.left(), option.rect.width(), metrics), text);
    }
    painter->restore();
}

bool RowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                const QModelIndex& index)
{
    if (!event || !view || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString tip = index.isValid() ? index.data(Qt::ToolTipRole).toString() : QString();
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    QToolTip::showText(event->globalPos(), PlainToolTip(tip), view, option.rect);
    return true;
}
