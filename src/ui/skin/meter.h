#pragma once

#include "ui/skin/value_event_throttle.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRectF>
#include <QWidget>

class BitmapRegion;

/// The needle's geometry for a size and value.
struct MeterGeometry {
    int radius = 0;
    QPoint centre;
    int hubUnit = 0;   // q = R / 20
    double angle = 0;  // degrees, counter-clockwise from +x with y up
    QPoint base1, tip, base2, tail;
    bool shadowOnBase1Side = false;  // the bevel's 2-pixel shadow runs T → B1 → S when a > 90
};

MeterGeometry ComputeMeterGeometry(QSize size, double value, double minimum = 0.0, double maximum = 100.0);
/// The box of the dial's scale label for value (0 to 100), in the meter's own coordinates:
/// on the value's angle inside the ticks. The 0 label sits just below the needle's rest, which
/// would otherwise hide it.
QRectF MeterLabelBox(QSize size, int value);
/// The needle and hub over background (the skin under the meter, of the meter's size).
QImage RenderMeter(const QImage& background, double value, QColor shadow, QColor highlight);

/// The needle gauge that shows the current file's conversion progress.
class NeedleGauge : public QWidget {
    Q_OBJECT
public:
    explicit NeedleGauge(QWidget* parent = nullptr);

    /// Stores the value (no range check) and repaints.
    void SetValue(double value);
    double Value() const { return m_value; }
    void SetBackground(const BitmapRegion* background) { m_background = background; }
    /// What assistive technology is told of the value, and when.
    ValueEventThrottle& ValueEvents() { return m_valueEvents; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double m_value = 50.0;
    const BitmapRegion* m_background = nullptr;
    ValueEventThrottle m_valueEvents{this};
};
