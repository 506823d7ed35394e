/*
 * Measures, colours and draws the rows of the skinned list with free functions that keep no state;
 * skin, columns and colours come in through ListLook. RowBackground gives the colour that lies
 * under a row's text, and RowTextColour adjusts the mark's colour against it through ReadableOn.
 * PaintRowFill has to run before the text of the same cells is drawn, since its opaque rectangles
 * would cover it. The text functions use the font and pen already set on the painter, so the
 * caller sets both first.
 */
#include "ui/skin/skin_list_render.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr auto kTextFlags = Qt::AlignVCenter | Qt::TextSingleLine | Qt::AlignLeft;

}  // namespace

QString RowMarkGlyph(RowMark mark)
{
    QChar glyph;
    switch (mark) {
    case RowMark::Queued: glyph = QChar(0x2026); break;     // …
    case RowMark::Converted: glyph = QChar(0x2713); break;  // ✓
    case RowMark::Failed: glyph = QChar(0x2717); break;     // ✗
    case RowMark::Skipped:
    case RowMark::Stopped: glyph = QChar(0x2013); break;  // –
    case RowMark::Playing: glyph = QChar(0x25B6); break;  // ▶
    case RowMark::Paused: glyph = QChar(0x2016); break;   // ‖, in more fonts than the pause symbol
    case RowMark::Ended: glyph = QChar(0x25A0); break;    // ■
    case RowMark::None:
    case RowMark::Converting: return {};
    }
    return glyph.isNull() ? QString() : QString(glyph) + QLatin1Char(' ');
}

QString RowLabelText(RowMark mark, const QString& text, const QFontMetrics& metrics, int width)
{
    // The glyph's own width comes off the room for the text, so the mark stays whole and only the
    // text is shortened.
    const QString glyph = RowMarkGlyph(mark);
    return glyph + ElideFileText(text, metrics, width - metrics.horizontalAdvance(glyph));
}

namespace {

double Luminance(const QColor& colour)
{
    // Undoes the sRGB curve first: the weights below hold for linear light, not for stored channel
    // values.
    auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

QColor Blend(const QColor& from, const QColor& to, double t)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t));
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& colour, const QColor& background)
{
    if (ContrastRatio(colour, background) >= kMinTextContrast)
        return colour;
    // Towards whichever end of the scale lies farther from the background; both ends always reach
    // 4.5:1 from one side or the other.
    const QColor end = ContrastRatio(Qt::black, background) >= ContrastRatio(Qt::white, background)
                           ? QColor(Qt::black)
                           : QColor(Qt::white);
    constexpr double kChangedTextContrast = 7.0;
    // A background of middling brightness may not allow 7:1 even with pure black or white; the cap
    // keeps the goal reachable. White on the orange (255, 165, 0) has about 2:1 and black about
    // 10.6:1, so the text goes towards black with 7 wanted, and step 17 of 20 is the first to
    // reach it, a dark grey at 15% of white.
    const double wanted = std::min(kChangedTextContrast, ContrastRatio(end, background));
    for (int step = 1; step < 20; ++step) {
        const QColor blended = Blend(colour, end, step / 20.0);
        if (ContrastRatio(blended, background) >= wanted)
            return blended;
    }
    return end;
}

QColor RowBackground(const ListLook& look, bool selected, bool inWork)
{
    // Work wins over selection, in the same order as PaintRowFill; the two must agree, or text
    // would be matched to a colour that is not there.
    return inWork ? look.current : selected ? look.selected : look.background;
}

QColor RowTextColour(const ListLook& look, RowMark mark, const QColor& background)
{
    QColor own = Qt::white;
    switch (mark) {
    case RowMark::Failed: own = look.problemText; break;
    case RowMark::Playing:
    case RowMark::Paused:
    case RowMark::Ended: own = look.playingText; break;
    case RowMark::Queued:
    case RowMark::Skipped:
    case RowMark::Stopped: own = look.dimmedText; break;
    case RowMark::None:
    case RowMark::Converting:
    case RowMark::Converted: break;
    }
    return ReadableOn(own, background);
}

void PaintRowFill(QPainter& p, const QRect& row, const QRect& part, const ListLook& look, bool selected,
                  int progress)
{
    const QRegion shown = look.skin.intersected(part);
    // A negative progress means the row is not in work; 0 gives the work colour without a bar.
    const bool inWork = progress >= 0;
    if (selected || inWork) {
        for (const QRect& r : shown)
            p.fillRect(r, inWork ? look.current : look.selected);
    }
    if (progress > 0) {  // a thin bar along the row's foot: how far its conversion is
        // QRect's bottom() is the last pixel row inside, so the bar covers the lowest two. At 50 a
        // row 300 wide gets 150 pixels; measuring on the whole row lets the pieces painted cell by
        // cell join up.
        const QRect bar(row.left(), row.bottom() - 1, row.width() * progress / 100, 2);
        for (const QRect& r : shown.intersected(bar))
            p.fillRect(r, look.progressBar);
    }
}

void PaintFirstCell(QPainter& p, const QRect& label, RowMark mark, const QString& text)
{
    p.drawText(label, kTextFlags, RowLabelText(mark, text, p.fontMetrics(), label.width()));
}

void PaintCell(QPainter& p, const QRect& cell, const QString& text)
{
    if (!text.isEmpty())
        p.drawText(cell, kTextFlags, p.fontMetrics().elidedText(text, Qt::ElideRight, cell.width()));
}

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
    // With no room for even a shortened folder, the folder and the slash go and the name gets the
    // full width. Otherwise, for "/music/album/song.mp3" in 200 pixels with "/song.mp3" taking 80,
    // the folders are cut to 120.
    if (folderWidth < metrics.horizontalAdvance(QStringLiteral("/\u2026")))
        return metrics.elidedText(name.mid(1), Qt::ElideMiddle, width);
    return metrics.elidedText(text.left(slash), Qt::ElideMiddle, folderWidth) + name;
}

QRect FirstCellRect(const QRect& row, const ListLook& look, const QFontMetrics& metrics)
{
    const int space = metrics.horizontalAdvance(QLatin1Char(' '));
    const int first = look.columnWidths.isEmpty() ? row.width() : look.columnWidths[0];
    // One space stays free on the left and two on the right: with a column of 200 and a space of
    // 4, the box starts at 4 and is 188 wide. Without column widths the row counts as one column.
    return {row.left() + space, row.top(), first - 3 * space, row.height()};
}

QRect CellRect(const QRect& row, int left, int width, const QFontMetrics& metrics)
{
    // One space either side: a size of 100 MB and more still fits its column.
    const int space = metrics.horizontalAdvance(QLatin1Char(' '));
    return {left + space, row.top(), width - 2 * space, row.height()};
}
