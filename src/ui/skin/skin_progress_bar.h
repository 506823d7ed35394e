#pragma once

#include "ui/skin/value_event_throttle.h"

#include <QImage>
#include <QRect>
#include <QWidget>

class BitmapRegion;

/// Where the position bar's parts lie for a state and size.
struct ProgressGeometry {
    int fill = 0;  // width of the teal fill from the track's left edge
    QRect track;   // the pill
    bool hasKnob = false;
    QRect knob;  // 12 × 12 circle's box
};

ProgressGeometry ComputeProgressGeometry(QSize size, int lower, int upper, int position);
/// The whole bar over background (the skin under it, already of size's size).
QImage RenderProgress(const QImage& background, int lower, int upper, int position);

/// The thin play-position bar: a dark pill track, a teal fill and a round knob.
class SkinProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit SkinProgressBar(QWidget* parent = nullptr);

    /// Stores the skin and takes a height of 16 pixels.
    void SetBackground(const BitmapRegion* background);
    /// Ignored unless lower < upper; the position goes back to lower.
    void SetRange(int lower, int upper);
    /// Ignored unless lower ≤ position < upper.
    void SetPos(int position);
    int GetPos() const { return m_position; }
    int Lower() const { return m_lower; }
    int Upper() const { return m_upper; }
    /// What assistive technology is told of the position, and when.
    ValueEventThrottle& ValueEvents() { return m_valueEvents; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int m_lower = 0;
    int m_upper = 100;
    int m_position = 0;
    const BitmapRegion* m_background = nullptr;
    ValueEventThrottle m_valueEvents{this};
};
