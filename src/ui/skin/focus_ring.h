#pragma once

#include <QColor>
#include <QRegion>

class QPainter;

/// The colour of the ring around the skinned control that has the keyboard focus: the skin's
/// teal accent, which stands out on its dark wells and its blue-grey face and is never taken for
/// the orange of a selected row.
constexpr QColor kFocusRingColour(0x2f, 0xc7, 0xcc);
constexpr int kFocusRingWidth = 2;

/// Paints the ring just inside the edge of shape (a control's rectangle or its mask), so that a
/// shaped control shows it along its own outline.
void DrawFocusRing(QPainter& painter, const QRegion& shape);
