/*
 * Draws a narrow scroll bar and turns mouse input into row moves on a QScrollBar it does not own.
 * The position lives in that QScrollBar, and the thumb is worked out afresh from it for painting
 * and hit tests. Its value and range signals schedule a redraw. A drag keeps its own state between
 * press and release.
 */
#include "ui/skin/skin_vertical_scrollbar.h"

#include "ui/skin/skin_accessible.h"

#include "ui/skin/bitmap_region.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

// Maps items to pixels, leaving 8 free at either end. With height 116, 50 items, 10 visible and
// top 20, the track is 100 high, step is 2 and the thumb covers 20 pixels from y 48. When all
// items fit, step stays 0 and there is no thumb.
ThumbGeometry ComputeThumbGeometry(QSize size, int items, int visibleRows, int top)
{
    ThumbGeometry g;
    g.track = QRect(0, 8, size.width() - 1, size.height() - 16);
    if (items - visibleRows <= 0 || items <= 0)
        return g;
    g.hasThumb = true;
    g.step = float(g.track.height()) / float(items);
    const int height = std::max(int(float(visibleRows) * g.step), 4);
    int thumbTop = int(float(top) * g.step + float(g.track.top()));
    int thumbBottom = std::min(thumbTop + height, g.track.top() + g.track.height());
    // At the end the thumb is laid upwards from the track's foot. With 1000 items and 10 visible
    // on 100 pixels, clamping alone would cut the 4-pixel minimum to about 1.
    if (top >= items - visibleRows) {
        thumbBottom = g.track.top() + g.track.height();
        thumbTop = thumbBottom - height;
    }
    g.thumb = QRect(g.track.left(), thumbTop, g.track.width(), thumbBottom - thumbTop);
    return g;
}

QRect ScrollBarBeside(const QRect& list, int headerHeight)
{
    const int top = list.top() + headerHeight / 2;
    const int bottom = list.top() + list.height();
    return {list.left() - 5, top, 5, (bottom - 4) - top};
}

QImage RenderScrollbar(const QImage& background, const ThumbGeometry& g)
{
    QImage image = background.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    const qreal corner = image.width() / 2.0;
    pill.addRoundedRect(QRectF(image.rect()), corner, corner);
    p.fillPath(pill, QColor(58, 179, 234));
    p.setRenderHint(QPainter::Antialiasing, false);
    if (g.hasThumb)
        p.fillRect(g.thumb, Qt::white);
    return image;
}

SkinVerticalScrollBar::SkinVerticalScrollBar(QWidget* parent) : QWidget(parent)
{
    InstallSkinAccessibility();
}

void SkinVerticalScrollBar::SetScrollBar(QScrollBar* bar, const BitmapRegion* background)
{
    m_bar = bar;
    m_background = background;
    connect(bar, &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
    connect(bar, &QScrollBar::rangeChanged, this, qOverload<>(&QWidget::update));
}

void SkinVerticalScrollBar::Scroll(Move move, int rows)
{
    if (!m_bar)
        return;
    // A page keeps one row of the last page in sight, as the list always did.
    const int page = std::max(m_bar->pageStep() - 1, 1);
    switch (move) {
    case Move::PageUp: m_bar->setValue(m_bar->value() - page); break;
    case Move::PageDown: m_bar->setValue(m_bar->value() + page); break;
    case Move::Rows: m_bar->setValue(m_bar->value() + rows); break;
    }
}

ThumbGeometry SkinVerticalScrollBar::Geometry() const
{
    if (m_bar) {
        const int shown = m_bar->pageStep();
        // A range of 0 to 40 with a page of 10 counts as 50 items, so the maximum value puts the
        // thumb at the track's foot.
        return ComputeThumbGeometry(size(), m_bar->maximum() - m_bar->minimum() + shown, shown,
                                    m_bar->value() - m_bar->minimum());
    }
    return ComputeThumbGeometry(size(), 0, 1, 0);
}

void SkinVerticalScrollBar::RedrawBar()
{
    repaint();
}

void SkinVerticalScrollBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0),
                      RenderScrollbar(BackgroundUnder(this, parentWidget(), m_background), Geometry()));
}

void SkinVerticalScrollBar::mousePressEvent(QMouseEvent* event)
{
    const ThumbGeometry g = Geometry();
    const QPoint at = event->position().toPoint();
    m_step = g.step;
    if (g.hasThumb && g.thumb.contains(at))
        m_dragging = true;
    m_referenceY = at.y();
}

void SkinVerticalScrollBar::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || !m_bar)
        return;
    m_step = Geometry().step;
    const int dy = event->position().toPoint().y() - m_referenceY;
    if (m_step <= 0 || std::abs(float(dy)) <= m_step)
        return;
    const int n = int(float(dy) / m_step);
    if (n == 0)
        return;
    // Only whole rows are used up: at step 2, a move of 5 pixels scrolls 2 rows and shifts the
    // reference by 4, leaving 1 pixel for the next move.
    m_referenceY = int(float(n) * m_step + float(m_referenceY));
    Scroll(Move::Rows, n);
    RedrawBar();
}

void SkinVerticalScrollBar::mouseReleaseEvent(QMouseEvent* event)
{
    const ThumbGeometry g = Geometry();
    const QPoint at = event->position().toPoint();
    // A drag that ends off the thumb must not page too, so m_dragging is cleared only after this
    // test.
    if (g.hasThumb && !g.thumb.contains(at) && !m_dragging) {
        Scroll(at.y() > g.thumb.bottom() ? Move::PageDown : Move::PageUp);
        RedrawBar();
    }
    m_dragging = false;
}
