#include "ui/skin/focus_ring.h"

#include <QPainter>

void DrawFocusRing(QPainter& painter, const QRegion& shape)
{
    // The inside is what stays of the shape moved the ring's width every way; the ring is the rest.
    QRegion inside = shape;
    for (const QPoint step : {QPoint(kFocusRingWidth, 0), QPoint(-kFocusRingWidth, 0),
                              QPoint(0, kFocusRingWidth), QPoint(0, -kFocusRingWidth)})
        inside &= shape.translated(step);
    for (const QRect& part : shape.subtracted(inside))
        painter.fillRect(part, kFocusRingColour);
}
