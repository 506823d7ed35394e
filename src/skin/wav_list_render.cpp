/*
 * Draws the shown rows of a skinned list into a new image, working from plain values and without
 * touching a widget. RenderListRows gets each cell's box from FirstCellRect and CellRect, shortens
 * the text to fit it and paints in layers: highlight, progress bar, then text. Nothing is kept
 * between calls, so the caller passes the whole look and the rows each time.
 */
#include "wav_list_render.h"

#include <QPainter>

namespace {

constexpr QChar kProblemMark(0x2717);  // ✗
constexpr QChar kPlayingMark(0x25B6);  // ▶
constexpr QChar kPausedMark(0x2016);   // ‖, in more fonts than the pause symbol
constexpr QChar kEndedMark(0x25A0);    // ■

QChar PlayingGlyph(PlayingMark mark)
{
    switch (mark) {
    case PlayingMark::Paused: return kPausedMark;
    case PlayingMark::Ended: return kEndedMark;
    case PlayingMark::Playing: break;
    }
    return kPlayingMark;
}

}  // namespace

QString ElideFileText(const QString& text, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return metrics.elidedText(text, Qt::ElideMiddle, width);
    const QString name = text.mid(slash);  // with its slash
    const int nameWidth = metrics.horizontalAdvance(name);
    const int folderWidth = width - nameWidth;
    // The name, slash included, gets its room first: with a width of 100 and a name of 70, the
    // folders are cut to 30. When less than a slash and an ellipsis would be left, the folders go
    // and the name alone has the full width.
    if (folderWidth < metrics.horizontalAdvance(QStringLiteral("/\u2026")))
        return metrics.elidedText(name.mid(1), Qt::ElideMiddle, width);
    return metrics.elidedText(text.left(slash), Qt::ElideMiddle, folderWidth) + name;
}

QRect FirstCellRect(const QRect& row, const ListLook& look, const QFontMetrics& metrics)
{
    const int space = metrics.horizontalAdvance(QLatin1Char(' '));
    const int first = look.columnWidths.isEmpty() ? row.width() : look.columnWidths[0];
    // One space on the left and two on the right: with a space of 4 and a column of 100, the box
    // starts 4 in and is 88 wide.
    return {row.left() + space, row.top(), first - 3 * space, row.height()};
}

QRect CellRect(const QRect& row, int left, int width, const QFontMetrics& metrics)
{
    // One space either side: a size of 100 MB and more still fits its column.
    const int space = metrics.horizontalAdvance(QLatin1Char(' '));
    return {left + space, row.top(), width - 2 * space, row.height()};
}

QImage RenderListRows(const QImage& background, const ListLook& look, const std::vector<ListRowLook>& rows)
{
    QImage image = background.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setFont(look.font);
    const QFontMetrics metrics = p.fontMetrics();
    const int firstWidth = look.columnWidths.isEmpty() ? image.width() : look.columnWidths[0];
    const auto flags = Qt::AlignVCenter | Qt::TextSingleLine | Qt::AlignLeft;
    for (size_t row = 0; row < rows.size(); ++row) {
        const ListRowLook& r = rows[row];
        const QRect bounds(0, look.headerHeight + int(row) * look.rowHeight, image.width(), look.rowHeight);
        if (r.selected || r.current) {
            // Clipping to the skin keeps the fill off its transparent parts; current wins over
            // selected.
            for (const QRect& part : QRegion(bounds).intersected(look.skin))
                p.fillRect(part, r.current ? look.current : look.selected);
        }
        if (r.progress > 0) {  // a thin bar along the row's foot: how far its conversion is
            // bottom() is the last pixel row inside the rectangle, so the bar takes the last two.
            // With a 20-pixel header and 12-pixel rows, row 1 spans 32 to 43 and its bar 42 to 43.
            const QRect bar(bounds.left(), bounds.bottom() - 1, bounds.width() * r.progress / 100, 2);
            for (const QRect& part : QRegion(bar).intersected(look.skin))
                p.fillRect(part, look.progressBar);
        }
        // On a highlighted row the light problem and playing colours would vanish; darker ones stay
        // legible.
        const bool highlighted = r.selected || r.current;
        QColor text(Qt::white);
        if (r.problem)
            text = highlighted ? look.problemText.darker(300) : look.problemText;
        else if (r.playing)
            text = highlighted ? look.playingText.darker(250) : look.playingText;
        p.setPen(text);
        QString mark;
        if (r.problem)
            mark = QString(kProblemMark) + QLatin1Char(' ');
        else if (r.playing)
            mark = QString(PlayingGlyph(r.playingMark)) + QLatin1Char(' ');
        const QRect label = FirstCellRect(bounds, look, metrics);
        const int markWidth = metrics.horizontalAdvance(mark);
        // The mark's width comes off first, so mark and text together fit the box.
        p.drawText(label, flags, mark + ElideFileText(r.texts.value(0), metrics, label.width() - markWidth));
        int x = bounds.left() + firstWidth;
        for (qsizetype c = 1; c < look.columnWidths.size(); ++c) {
            const int w = look.columnWidths[c];
            const QString cellText = r.texts.value(c);
            if (!cellText.isEmpty()) {
                const QRect cell = CellRect(bounds, x, w, metrics);
                p.drawText(cell, flags, metrics.elidedText(cellText, Qt::ElideRight, cell.width()));
            }
            // Empty cells advance x too, or later columns would shift left.
            x += w;
        }
    }
    return image;
}
