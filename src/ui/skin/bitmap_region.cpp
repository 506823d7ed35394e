/*
 * Builds the region of a bitmap's pixels whose colour lies outside a tolerance range, and cuts
 * from such a bitmap the piece behind a control. Load moves the region by the box's corner but
 * leaves the bitmap as it was, so BackgroundUnder has to add that corner back when it reads
 * pixels.
 */
#include "ui/skin/bitmap_region.h"

#include <QPainter>
#include <QVector>
#include <QWidget>

namespace {

constexpr int kRectsPerBatch = 2000;

struct ChannelRange {
    int low;
    int high;
    bool Contains(int v) const { return v >= low && v <= high; }
};

// Cut to the channel's limits: 255 with a tolerance of 10 gives 245 to 255.
ChannelRange Range(int c, int t)
{
    return {std::max(c - t, 0), std::min(c + t, 255)};
}

}  // namespace

bool BitmapRegion::Load(const QString& path, QRgb transparent, QRgb tolerance)
{
    // Cleared first, so that after a failed load HasBitmap is false and BackgroundUnder falls back
    // to a plain colour.
    m_bitmap = QImage();
    m_region = QRegion();
    QImage image;
    if (!image.load(path))
        return false;
    m_bitmap = image.convertToFormat(QImage::Format_RGB32);
    m_region = RegionFromBitmap(m_bitmap, transparent, tolerance);
    // Taken before the move: afterwards the corner would read (0, 0) and its place in the bitmap
    // would be lost.
    m_box = m_region.boundingRect();
    m_region.translate(-m_box.topLeft());
    return !m_region.isEmpty();
}

QRegion BitmapRegion::RegionFromBitmap(const QImage& bitmap, QRgb c, QRgb t)
{
    if (bitmap.isNull())
        return {};
    const QImage image = bitmap.convertToFormat(QImage::Format_RGB32);
    const ChannelRange red = Range(qRed(c), qRed(t));
    const ChannelRange green = Range(qGreen(c), qGreen(t));
    const ChannelRange blue = Range(qBlue(c), qBlue(t));
    auto transparentAt = [&](QRgb p) {
        return red.Contains(qRed(p)) && green.Contains(qGreen(p)) && blue.Contains(qBlue(p));
    };

    QRegion result;
    QVector<QRect> batch;
    batch.reserve(kRectsPerBatch);
    auto flush = [&] {
        if (batch.isEmpty())
            return;
        QRegion part;
        // setRects needs rectangles sorted by top, then left, without overlap; the scan order
        // below gives them so.
        part.setRects(batch.constData(), int(batch.size()));
        result = result.isEmpty() ? part : result.united(part);
        batch.clear();
    };
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int x0 = x;
            // With opaque pixels 3 to 5, x stops at 6 and the run is 3 wide; the outer step then
            // passes 6, already known to be transparent.
            while (x < image.width() && !transparentAt(row[x]))
                ++x;
            if (x > x0) {
                batch.append(QRect(x0, y, x - x0, 1));
                if (batch.size() == kRectsPerBatch)
                    flush();
            }
        }
    }
    flush();
    return result;
}

QImage BackgroundUnder(const QWidget* control, const QWidget* reference, const BitmapRegion* background)
{
    QImage image(control->size(), QImage::Format_RGB32);
    // mapTo expects reference to be an ancestor of control.
    const QPoint at = reference ? control->mapTo(reference, QPoint(0, 0)) : QPoint(0, 0);
    if (background && background->HasBitmap()) {
        QPainter painter(&image);
        painter.drawImage(QPoint(0, 0), background->Bitmap(),
                          QRect(background->Box().topLeft() + at, control->size()));
    } else {
        image.fill((reference ? reference : control)->palette().window().color());
    }
    return image;
}
