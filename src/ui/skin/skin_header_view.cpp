/*
 * Paints a row of column headings over the skin and lets the user drag their right edges. Texts
 * and widths are two lists paired by index; the left and right positions are not stored but summed
 * from the widths in Items(), which painting and hit testing share. A drag runs from EdgeAt on
 * press through SetItemWidth on each move, which applies the minimum width, repaints and emits
 * HeaderItemChanged.
 */
#include "ui/skin/skin_header_view.h"

#include "ui/skin/bitmap_region.h"

#include <QMouseEvent>
#include <QPainter>

#include <array>

namespace {

using Column = std::array<int, kHeaderBandHeight>;

// Grey levels of the band pieces, top row first.
constexpr Column kLeft0 = {91, 91, 91, 91, 91, 91, 90, 91, 91, 90, 92, -1, 91, 91, 91, 91, 91, 91};
constexpr Column kLeft1 = {92,  255, 255, 255, 254, 248, 238, 229, 229,
                           229, 229, 229, 229, 229, 192, 192, 192, 91};
constexpr Column kRight0 = {90,  255, 255, 255, 255, 247, 239, 239, 239,
                            239, 239, 239, 239, 214, 214, 214, 214, 90};
constexpr Column kRight1 = {90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90};
constexpr Column kFill = {90,  255, 255, 255, 255, 247, 239, 231, 222,
                          214, 214, 214, 214, 214, 214, 214, 214, 90};

QImage Piece(std::initializer_list<const Column*> columns)
{
    QImage image(int(columns.size()), kHeaderBandHeight, QImage::Format_RGB32);
    int x = 0;
    for (const Column* column : columns) {
        for (int y = 0; y < kHeaderBandHeight; ++y) {
            const int v = (*column)[size_t(y)];
            // The -1 in row 11 of kLeft0 is a marker rather than a grey level, so it must be
            // caught before qRgb(v, v, v).
            image.setPixel(x, y, v < 0 ? qRgb(91, 91, 89) : qRgb(v, v, v));  // one pixel is not grey
        }
        ++x;
    }
    return image;
}

// The grip reaches to both sides, so an edge at 100 is caught from 97 to 103.
constexpr int kResizeGrip = 3;
// The edge pieces take 2 pixels at each end, so a column of 8 still leaves 4 between them.
constexpr int kMinimumColumn = 8;

}  // namespace

QImage HeaderLeftPiece()
{
    return Piece({&kLeft0, &kLeft1});
}

QImage HeaderRightPiece()
{
    return Piece({&kRight0, &kRight1});
}

QImage HeaderFillPiece()
{
    return Piece({&kFill});
}

QImage RenderHeader(const QImage& background, const QVector<HeaderItem>& items, const QFont& font)
{
    QImage image = background.convertToFormat(QImage::Format_RGB32);
    // The band sits at the bottom: in an image 20 high it starts at row 2 and the skin shows above
    // it.
    const int y0 = image.height() - kHeaderBandHeight;
    const QImage left = HeaderLeftPiece();
    const QImage right = HeaderRightPiece();
    const QImage fill = HeaderFillPiece();
    QPainter p(&image);
    p.drawImage(QRect(2, y0, image.width(), kHeaderBandHeight), fill);
    p.setFont(font);
    for (int i = 0; i < items.size(); ++i) {
        const HeaderItem& item = items[i];
        if (i == 0) {
            p.drawImage(QPoint(item.left, y0), left);
        } else {
            // Later headings start one pixel early so that neighbours share one dividing line.
            // With a boundary at 100, the previous right piece covers 98 and 99, then this left
            // piece covers 99 and 100; drawing from left to right is what lets it replace column
            // 99.
            p.drawImage(QPoint(item.left - 1, y0), left);
            p.drawImage(QPoint(item.left + 1, y0), fill);
        }
        // The band's 18 rows squeezed into one, combined by AND, give this grey.
        p.fillRect(QRect(item.left + 2, y0, item.right - item.left - 4, 1), QColor(66, 66, 66));
        p.drawImage(QPoint(item.right - 2, y0), right);
        const QRect textRect(item.left + 2, y0 + 2, item.right - item.left - 4, kHeaderBandHeight - 4);
        p.setPen(Qt::black);
        const QString text = p.fontMetrics().elidedText(item.text, Qt::ElideRight, textRect.width());
        p.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text);
    }
    return image;
}

SkinHeaderView::SkinHeaderView(QWidget* parent) : QWidget(parent)
{
    // Without tracking, moves arrive only while a button is down, and the cursor could not change
    // over an edge.
    setMouseTracking(true);
    QFont small = font();
    small.setPixelSize(12);
    setFont(small);
}

void SkinHeaderView::InsertItem(int index, const QString& text, int width)
{
    // index may run from 0 to ItemCount(), and both lists must take the entry at the same place.
    // Unlike SetItemWidth, this applies no minimum width and emits no signal.
    m_texts.insert(index, text);
    m_widths.insert(index, width);
    update();
}

void SkinHeaderView::Clear()
{
    m_texts.clear();
    m_widths.clear();
    // A drag still under way would otherwise go on to resize whichever column is inserted at its
    // index next.
    m_resizing = -1;
    update();
}

void SkinHeaderView::SetItemWidth(int index, int width)
{
    if (index < 0 || index >= m_widths.size())
        return;
    m_widths[index] = std::max(width, kMinimumColumn);
    update();
    // The width is stored first, so a slot that asks ItemWidth gets the new one. The signal comes
    // even if the minimum left the width unchanged.
    Q_EMIT HeaderItemChanged(index);
}

QVector<HeaderItem> SkinHeaderView::Items() const
{
    QVector<HeaderItem> items;
    int x = 0;
    for (int i = 0; i < m_texts.size(); ++i) {
        // right is one past the last pixel and equals the next left: widths 50 and 80 give 0 to 50
        // and 50 to 130.
        items.append({x, x + m_widths[i], m_texts[i]});
        x += m_widths[i];
    }
    return items;
}

int SkinHeaderView::EdgeAt(int x) const
{
    const QVector<HeaderItem> items = Items();
    // The search runs from the right so that a column inserted with width 0 can be pulled open:
    // with widths 100 and 0 both edges lie at 100, and column 1 is found.
    for (int i = int(items.size()) - 1; i >= 0; --i)
        if (std::abs(x - items[i].right) <= kResizeGrip)
            return i;
    return -1;
}

void SkinHeaderView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QWidget* list = parentWidget();
    const QWidget* reference = list ? list->parentWidget() : nullptr;
    painter.drawImage(QPoint(0, 0),
                      RenderHeader(BackgroundUnder(this, reference, m_background), Items(), font()));
}

void SkinHeaderView::mousePressEvent(QMouseEvent* event)
{
    m_resizing = EdgeAt(event->position().toPoint().x());
    if (m_resizing >= 0) {
        m_pressX = event->position().toPoint().x();
        m_pressWidth = m_widths[m_resizing];
    }
}

void SkinHeaderView::mouseMoveEvent(QMouseEvent* event)
{
    const int x = event->position().toPoint().x();
    if (m_resizing >= 0)
        SetItemWidth(m_resizing, m_pressWidth + x - m_pressX);
    else
        setCursor(EdgeAt(x) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void SkinHeaderView::mouseReleaseEvent(QMouseEvent*)
{
    m_resizing = -1;
}
