#pragma once

#include "ui/skin/skin_list_render.h"

#include <QStyledItemDelegate>

/// Paints a cell of a skinned list as the skin shows its rows: the highlight of a selected or
/// in-work row within the skin, the progress bar along an in-work row's foot, the mark's glyph
/// and colour (list_roles) and the elided texts. The view hands it the skin's outline.
class RowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit RowDelegate(QObject* parent = nullptr);

    /// The list's colours and its skin outline in the coordinates of the view's viewport.
    void SetLook(const ListLook& look) { m_look = look; }
    const ListLook& Look() const { return m_look; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    /// A row's tooltip shows its text as plain text (PlainToolTip), whatever the name holds.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    ListLook m_look;
};
