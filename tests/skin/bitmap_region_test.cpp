/*
 * Checks how a bitmap becomes a region of its opaque pixels, with a key colour and a tolerance
 * deciding what is transparent. Small images are drawn from strings or pixel by pixel, and the
 * region is compared with one put together by hand. The last test goes through a file instead and
 * looks at the box and region an object keeps after a load, and after a failed one.
 */
#include "ui/skin/bitmap_region.h"
#include "support/test_main.h"

#include <QTest>

namespace {

const QRgb kMagenta = qRgb(255, 0, 255);
// A distance for each channel separately: against magenta, red and blue may fall to 245 and green
// may rise to 10.
const QRgb kTolerance = qRgb(10, 10, 10);

QImage Image(const QStringList& rows)  // '#' opaque, '.' transparent
{
    // The width comes from the first row, so no later row may be longer: its pixels would fall
    // outside the image.
    QImage image(int(rows[0].size()), int(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < rows.size(); ++y)
        for (int x = 0; x < rows[y].size(); ++x)
            image.setPixel(x, y, rows[y][x] == '#' ? qRgb(20, 30, 40) : kMagenta);
    return image;
}

}  // namespace

class BitmapRegionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eachOpaqueRunIsOneRectangle()
    {
        const QRegion region =
            BitmapRegion::RegionFromBitmap(Image({"#.##", "....", ".###"}), kMagenta, kTolerance);
        // Row 0 gives two runs, x 0 and x 2 to 3; row 1 gives none; row 2 gives x 1 to 3.
        QCOMPARE(region, QRegion(0, 0, 1, 1).united(QRegion(2, 0, 2, 1)).united(QRegion(1, 2, 3, 1)));
        QCOMPARE(region.rectCount(), 3);
    }

    void toleranceBoundsAreIncluded_data()
    {
        QTest::addColumn<QRgb>("pixel");
        QTest::addColumn<bool>("transparent");
        QTest::newRow("the colour itself") << kMagenta << true;
        QTest::newRow("250,5,250") << qRgb(250, 5, 250) << true;
        QTest::newRow("245,10,245 on the bounds") << qRgb(245, 10, 245) << true;
        // Green is 11 away from 0, one past the tolerance, and a single channel out of range makes
        // the pixel opaque.
        QTest::newRow("250,11,250") << qRgb(250, 11, 250) << false;
        QTest::newRow("244,0,255") << qRgb(244, 0, 255) << false;
    }
    void toleranceBoundsAreIncluded()
    {
        QFETCH(QRgb, pixel);
        QFETCH(bool, transparent);
        QImage image(1, 1, QImage::Format_RGB32);
        image.setPixel(0, 0, pixel);
        QCOMPARE(BitmapRegion::RegionFromBitmap(image, kMagenta, kTolerance).isEmpty(), transparent);
    }

    void manyRunsGiveTheSameRegionAsOneUnion()
    {
        // 150 × 40 checkerboard: 3,000 one-pixel runs, more than one batch of 2,000.
        QImage image(150, 40, QImage::Format_RGB32);
        QRegion expected;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const bool opaque = (x + y) % 2 == 0;
                image.setPixel(x, y, opaque ? qRgb(1, 2, 3) : kMagenta);
                // No two opaque pixels share an edge, so no runs can merge and a batch lost or
                // added twice at a wrong place would show.
                if (opaque)
                    expected += QRect(x, y, 1, 1);
            }
        QCOMPARE(BitmapRegion::RegionFromBitmap(image, kMagenta, kTolerance), expected);
    }

    void loadMovesTheRegionToTheBoxOrigin()
    {
        QImage image = Image({"...####", "...####", "...##.."});
        const QString path = test::TestHome() + "/box.bmp";
        QVERIFY(image.save(path, "BMP"));
        BitmapRegion bitmap;
        QVERIFY(bitmap.Load(path));
        // The opaque pixels span columns 3 to 6 and rows 0 to 2; the region is then moved left by
        // 3 to start at 0,0.
        QCOMPARE(bitmap.Box(), QRect(3, 0, 4, 3));
        QCOMPARE(bitmap.Region().boundingRect(), QRect(0, 0, 4, 3));
        QVERIFY(bitmap.Region().contains(QPoint(0, 0)));
        // Point 2,2 of the box is pixel 5,2 of the bitmap, a transparent one.
        QVERIFY(!bitmap.Region().contains(QPoint(2, 2)));
        // A failed load must also drop what the earlier load left, not keep the old shape.
        QVERIFY(!bitmap.Load(test::TestHome() + "/missing.bmp"));
        QVERIFY(!bitmap.HasBitmap());
        QVERIFY(bitmap.Region().isEmpty());
    }
};

WENDRAKE_TEST(BitmapRegionTest)
#include "bitmap_region_test.moc"
