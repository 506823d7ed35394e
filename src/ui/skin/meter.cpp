/*
 * Draws a needle gauge over the skin. ComputeMeterGeometry turns a size and value into whole-pixel
 * points, which RenderMeter paints on a copy of the background; MeterLabelBox uses the same angle,
 * so labels line up with the needle. NeedleGauge keeps only the value and rebuilds the picture
 * from it at each paint.
 */
#include "ui/skin/meter.h"

#include "ui/skin/bitmap_region.h"
#include "ui/skin/skin_accessible.h"

#include <QPainter>
#include <QPolygon>

#include <cmath>
#include <numbers>

namespace {

constexpr int kStartAngle = 185;
constexpr int kEndAngle = 380;
const QColor kNeedle(192, 192, 192);

int Nearest(double v)
{
    return int(std::lround(v));  // halves away from zero
}

}  // namespace

MeterGeometry ComputeMeterGeometry(QSize size, double value, double minimum, double maximum)
{
    MeterGeometry g;
    const int d = std::max(size.width(), size.height());
    // Integer steps: a 210 by 210 meter gets radius 90, a centre lowered by 9 to (105, 114) and a
    // hub unit of 4.
    g.radius = 9 * d / 21;
    const int cx = size.width() / 2;
    const int cy = size.height() / 2 + g.radius / 10;
    g.centre = QPoint(cx, cy);
    g.hubUnit = g.radius / 20;

    // The sweep is 360 + 185 - 380 = 165 degrees, clockwise from 185 to 20. On a 0 to 100 scale,
    // 50 gives 185 - 82.5 = 102.5. The two limits must differ, as their distance is the divisor.
    double a = kStartAngle - (value - minimum) * (360 + kStartAngle - kEndAngle) / (maximum - minimum);
    // Values off the scale rest at its ends: 120 would give -13 and is held at 20.
    a = std::clamp(a, double(kEndAngle - 360), double(kStartAngle));
    g.angle = a;
    const double theta = a * std::numbers::pi / 180.0;
    const double n = 18.0 * g.hubUnit;
    const double R = g.radius;
    // The base points lie 2.25 hub units either side of the centre, at right angles to the needle;
    // the cut towards zero keeps both offsets equal.
    g.base1 = QPoint(cx - int(0.125 * n * std::sin(theta)), cy - int(0.125 * n * std::cos(theta)));
    g.tip = QPoint(Nearest(cx + 0.95 * R * std::cos(theta)), Nearest(cy - 0.95 * R * std::sin(theta)));
    g.base2 = QPoint(cx - int(-0.125 * n * std::sin(theta)), cy - int(-0.125 * n * std::cos(theta)));
    g.tail = QPoint(Nearest(cx - R * std::cos(theta) / 6), Nearest(cy + R * std::sin(theta) / 6));
    // Past 90 degrees base1 is the lower side, before it base2, so the shadow stays on the
    // needle's underside.
    g.shadowOnBase1Side = a > 90;
    return g;
}

QRectF MeterLabelBox(QSize size, int value)
{
    const MeterGeometry g = ComputeMeterGeometry(size, value);
    const double theta = g.angle * std::numbers::pi / 180.0;
    const double t = g.radius - 26;
    QPointF at(g.centre.x() + t * std::cos(theta), g.centre.y() - t * std::sin(theta));
    if (value == 0)
        at += QPointF(2, 14);
    return {at.x() - 14, at.y() - 7, 28, 14};
}

QImage RenderMeter(const QImage& background, double value, QColor shadow, QColor highlight)
{
    QImage image = background.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const MeterGeometry g = ComputeMeterGeometry(image.size(), value);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kNeedle, 1));
    p.setBrush(kNeedle);
    p.drawPolygon(QPolygon({g.base1, g.tip, g.base2, g.tail}));

    const QPoint& shadowSide = g.shadowOnBase1Side ? g.base1 : g.base2;
    const QPoint& lightSide = g.shadowOnBase1Side ? g.base2 : g.base1;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(shadow, 2));
    p.drawPolyline(QPolygon({g.tip, shadowSide, g.tail}));
    p.setPen(QPen(highlight, 1));
    p.drawPolyline(QPolygon({g.tip, lightSide, g.tail}));

    // Hub: rings from black at the rim to white at the centre, pixel-exact.
    p.setRenderHint(QPainter::Antialiasing, false);
    const int q = g.hubUnit;
    // With q = 4 the rings run r = 3, 2, 1, 0 at levels 0, 85, 170, 255. A radius under 20 makes q
    // zero; the test on q then skips the hub and the division by it.
    for (int r = 3 * q / 4; r >= 0 && q > 0; --r) {
        const int level = std::clamp(int(255 - 1020.0 * r / (3.0 * q)), 0, 255);
        p.setPen(QPen(QColor(level, level, level), 1));
        if (r == 0)
            p.drawPoint(g.centre);
        else
            p.drawEllipse(g.centre, r, r);
    }
    return image;
}

NeedleGauge::NeedleGauge(QWidget* parent) : QWidget(parent)
{
    InstallSkinAccessibility();
}

void NeedleGauge::SetValue(double value)
{
    m_value = value;
    update();
    // Told after the store, so that a reader of Value() at this point gets the new number.
    m_valueEvents.Changed(m_value);
}

void NeedleGauge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The background has this widget's size, and RenderMeter takes its geometry from that image.
    painter.drawImage(QPoint(0, 0),
                      RenderMeter(BackgroundUnder(this, parentWidget(), m_background), m_value,
                                  palette().color(QPalette::Dark), palette().color(QPalette::Light)));
}
