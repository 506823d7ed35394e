/*
 * Draws a horizontal progress bar with a round knob over the skin's background. SetRange and
 * SetPos store the values and ask for a repaint; paintEvent then has RenderProgress build the
 * whole picture anew, with the measures from ComputeProgressGeometry. The range is half open:
 * upper itself is never a position, and upper - 1 shows as full.
 */
#include "ui/skin/skin_progress_bar.h"

#include "ui/skin/bitmap_region.h"
#include "ui/skin/buffered_painter.h"
#include "ui/skin/skin_accessible.h"

#include <QPainterPath>

namespace {

// The unplayed track is a dark groove, so that a bar with nothing playing reads as empty.
const QColor kTrack(28, 37, 48);
const QColor kFill(8, 173, 177);
const QColor kKnobFrame(102, 96, 96);
const QColor kTrackFrame(74, 92, 112);

QPainterPath Pill(const QRect& r)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(r), r.height() / 2.0, r.height() / 2.0);
    return path;
}

}  // namespace

ProgressGeometry ComputeProgressGeometry(QSize size, int lower, int upper, int position)
{
    ProgressGeometry g;
    const QRect inner(1, 0, size.width() - 2, size.height());
    const int w = inner.width();
    // The last position takes the full width directly, so rounding cannot leave a gap at the end.
    // Otherwise position + 1 steps count as done: 102 pixels leave a width of 100, and position 4
    // of the range 0 to 10 fills 50. At lower there is no fill and no knob, unless the range has a
    // single step.
    if (position == upper - 1)
        g.fill = w;
    else if (position > lower)
        g.fill = int(double(w) / double(upper - lower) * double(position + 1));
    g.track = inner.adjusted(0, 5, 0, -5);
    if (g.fill > 0) {
        // The knob's right edge meets the end of the fill: a fill of 50 puts the 12-pixel knob at
        // 38.
        const int k = g.fill <= 6 ? 0 : g.fill - 12;
        g.hasKnob = true;
        g.knob = QRect(g.track.left() + k, g.track.top() - 3, 12, g.track.height() + 6);
    }
    return g;
}

namespace {

// Paints a 1-pixel frame just inside a shape, on the shape's own outermost pixels (as a
// region frame does), so that the lower line lies on the track's last row.
void FrameInside(QImage& image, const QPainterPath& shape, const QColor& colour)
{
    QImage mask(image.size(), QImage::Format_Grayscale8);
    mask.fill(0);
    {
        // Drawn without antialiasing, so that each pixel is clearly in or out; the scope ends the
        // painter before the mask is read.
        QPainter m(&mask);
        m.fillPath(shape, Qt::white);
    }
    auto inside = [&mask](int x, int y) {
        // Pixels beyond the image count as outside, so a shape touching the border is framed there
        // too.
        return x >= 0 && y >= 0 && x < mask.width() && y < mask.height() && qGray(mask.pixel(x, y)) > 127;
    };
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            if (inside(x, y)
                && (!inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1)))
                image.setPixelColor(x, y, colour);
}

}  // namespace

QImage RenderProgress(const QImage& background, int lower, int upper, int position)
{
    QImage image = background.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const ProgressGeometry g = ComputeProgressGeometry(image.size(), lower, upper, position);
    QPainterPath shape = Pill(g.track);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(shape, kTrack);
        if (g.hasKnob) {
            QPainterPath knob;
            knob.addEllipse(QRectF(g.knob));
            p.setPen(QPen(kKnobFrame, 1));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(g.knob).adjusted(0.5, 0.5, -0.5, -0.5));
            QPainterPath filled;
            filled.addRect(QRectF(g.track.left(), g.track.top(), g.fill, g.track.height()));
            // The fill is clipped to the track's rounded ends, while the knob is added whole
            // because it stands 3 pixels out above and below.
            p.fillPath((filled & shape) | knob, kFill);
            // The frame then follows the joint outline of track and knob instead of crossing the
            // knob.
            shape = shape | knob;
        }
    }
    FrameInside(image, shape, kTrackFrame);
    return image;
}

SkinProgressBar::SkinProgressBar(QWidget* parent) : QWidget(parent)
{
    InstallSkinAccessibility();
}

void SkinProgressBar::SetBackground(const BitmapRegion* background)
{
    // The pointer is kept and read at each paint, so the bitmap has to outlive its use here.
    m_background = background;
    resize(width(), 16);
}

void SkinProgressBar::SetRange(int lower, int upper)
{
    // An empty or reversed range is ignored and the old one stays; the geometry divides by upper -
    // lower.
    if (lower >= upper)
        return;
    m_lower = lower;
    m_upper = upper;
    m_position = lower;
    update();
    m_valueEvents.Changed(m_position);
}

void SkinProgressBar::SetPos(int position)
{
    if (position < m_lower || position >= m_upper)
        return;
    m_position = position;
    update();
    m_valueEvents.Changed(m_position);
}

void SkinProgressBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), RenderProgress(BackgroundUnder(this, parentWidget(), m_background),
                                                   m_lower, m_upper, m_position));
}
