#include "ui/skin/buffered_painter.h"

BufferedPainter::BufferedPainter(QPainter& target, const QRect& rect)
    : m_target(target), m_rect(rect), m_image(rect.size(), QImage::Format_ARGB32_Premultiplied),
      m_painter(&m_image)
{
    // Drawing at (x, y) lands at (x, y) of the target.
    m_painter.translate(-rect.topLeft());
}

BufferedPainter::~BufferedPainter()
{
    m_painter.end();
    m_target.drawImage(m_rect.topLeft(), m_image);
}
