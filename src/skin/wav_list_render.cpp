#include "wav_list_render.h"

#include <QPainter>

QImage RenderListRows(const QImage& background, const ListLook& look, const std::vector<ListRowLook>& rows)
{
    QImage image = background.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setFont(look.font);
    const int offset = 2 * p.fontMetrics().horizontalAdvance(QLatin1Char(' '));
    const int firstWidth = look.columnWidths.isEmpty() ? image.width() : look.columnWidths[0];
    const auto flags = Qt::AlignVCenter | Qt::TextSingleLine | Qt::AlignLeft;
    for (size_t row = 0; row < rows.size(); ++row) {
        const ListRowLook& r = rows[row];
        const QRect bounds(0, look.headerHeight + int(row) * look.rowHeight, image.width(), look.rowHeight);
        if (r.selected || r.current) {
            for (const QRect& part : QRegion(bounds).intersected(look.skin))
                p.fillRect(part, r.current ? look.current : look.selected);
        }
        // On a highlighted row the light problem colour would vanish; a dark red stays legible.
        const QColor problem = r.selected || r.current ? look.problemText.darker(300) : look.problemText;
        p.setPen(r.problem ? problem : QColor(Qt::white));
        const QRect label(bounds.left() + offset / 2, bounds.top(), firstWidth - offset / 2 - offset,
                          bounds.height());
        const QString name = r.problem ? QStringLiteral("\u2717 ") + r.texts.value(0) : r.texts.value(0);
        p.drawText(label, flags, p.fontMetrics().elidedText(name, Qt::ElideRight, label.width()));
        int x = bounds.left() + firstWidth;
        for (qsizetype c = 1; c < look.columnWidths.size(); ++c) {
            const int w = look.columnWidths[c];
            const QString text = r.texts.value(c);
            if (!text.isEmpty()) {
                const QRect cell(x + offset, bounds.top(), w - 2 * offset, bounds.height());
                p.drawText(cell, flags, p.fontMetrics().elidedText(text, Qt::ElideRight, cell.width()));
            }
            x += w;
        }
    }
    return image;
}
