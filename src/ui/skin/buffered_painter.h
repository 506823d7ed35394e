#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>

/// An off-screen image of a rectangle: drawing goes into it, and it is copied to the target in
/// one block when the object ends. The image is not cleared; callers fill it first.
class BufferedPainter {
public:
    BufferedPainter(QPainter& target, const QRect& rect);
    ~BufferedPainter();
    BufferedPainter(const BufferedPainter&) = delete;
    BufferedPainter& operator=(const BufferedPainter&) = delete;

    QPainter& Painter() { return m_painter; }
    QImage& Image() { return m_image; }

private:
    QPainter& m_target;
    QRect m_rect;
    QImage m_image;
    QPainter m_painter;
};
