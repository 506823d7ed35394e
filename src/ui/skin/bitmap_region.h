#pragma once

#include <QtGui/qrgb.h>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QString>

class QWidget;

constexpr QRgb kTransparentColour = qRgb(255, 0, 255);
constexpr QRgb kOutlineTolerance = qRgb(10, 10, 10);

/// A skin bitmap with the region of its opaque pixels. After Load the region is moved so that
/// the bounding box's top-left corner is at (0, 0).
class BitmapRegion {
public:
    virtual ~BitmapRegion() = default;

    /// Loads a bitmap file; true when a region was built. A failed load keeps the old box.
    bool Load(const QString& path, QRgb transparent = kTransparentColour, QRgb tolerance = kOutlineTolerance);
    /// The region of the pixels outside the transparent range: one rectangle per opaque run of
    /// a row, united in batches of 2000.
    static QRegion RegionFromBitmap(const QImage& bitmap, QRgb transparent, QRgb tolerance);

    bool HasBitmap() const { return !m_bitmap.isNull(); }
    const QImage& Bitmap() const { return m_bitmap; }
    const QRegion& Region() const { return m_region; }
    const QRect& Box() const { return m_box; }

private:
    QImage m_bitmap;
    QRegion m_region;
    QRect m_box;
};

/// What lies under control: the part of background's bitmap that the control covers, with the
/// reference window (the main window) showing skin pixel (box left + x, box top + y) at its
/// client point (x, y). Without a background bitmap, the reference window's own colour.
QImage BackgroundUnder(const QWidget* control, const QWidget* reference, const BitmapRegion* background);
