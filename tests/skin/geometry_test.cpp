#include "ui/skin/meter.h"
#include "ui/skin/skin_header_view.h"
#include "ui/skin/skin_progress_bar.h"
#include "ui/skin/skin_vertical_scrollbar.h"
#include "support/test_main.h"

#include <QPolygonF>
#include <QTest>

namespace {

int Grey(QRgb p)
{
    return qGray(p);
}

}  // namespace

class GeometryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void progressFillAndKnob_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("fill");
        QTest::addColumn<bool>("knob");
        QTest::addColumn<int>("knobLeft");
        QTest::newRow("0: nothing") << 0 << 0 << false << 0;
        QTest::newRow("1: two percent, knob at the start") << 1 << 2 << true << 1;
        QTest::newRow("2: three, still at the start") << 2 << 3 << true << 1;
        QTest::newRow("50: knob ends at the fill") << 50 << 51 << true << 1 + 51 - 12;
        QTest::newRow("99: full") << 99 << 100 << true << 1 + 100 - 12;
    }
    void progressFillAndKnob()
    {
        QFETCH(int, position);
        QFETCH(int, fill);
        QFETCH(bool, knob);
        QFETCH(int, knobLeft);
        const ProgressGeometry g = ComputeProgressGeometry(QSize(102, 16), 0, 100, position);
        QCOMPARE(g.fill, fill);
        QCOMPARE(g.track, QRect(1, 5, 100, 6));
        QCOMPARE(g.hasKnob, knob);
        if (knob)
            QCOMPARE(g.knob, QRect(knobLeft, 2, 12, 12));
    }

    void progressIgnoresOutOfRangeValues()
    {
        SkinProgressBar bar;
        bar.resize(200, 30);
        bar.SetBackground(nullptr);
        QCOMPARE(bar.height(), 16);
        bar.SetPos(40);
        bar.SetPos(100);
        QCOMPARE(bar.GetPos(), 40);
        bar.SetRange(5, 5);
        bar.SetPos(99);
        QCOMPARE(bar.GetPos(), 99);
    }

    void progressPaintsItsParts()
    {
        QImage black(102, 16, QImage::Format_RGB32);
        black.fill(Qt::black);
        const QImage image = RenderProgress(black, 0, 100, 50);
        QCOMPARE(QColor(image.pixel(20, 8)), QColor(8, 173, 177));  // filled track
        QCOMPARE(QColor(image.pixel(80, 8)), QColor(28, 37, 48));   // empty track, a dark groove
        QCOMPARE(QColor(image.pixel(80, 2)), QColor(Qt::black));    // above the track
    }

    // The frame goes around the track and the knob together, on their outermost pixels:
    // no line crosses the knob, and the lower line lies on the track's last row.
    void progressFrameGoesAroundTrackAndKnob()
    {
        QImage black(102, 16, QImage::Format_RGB32);
        black.fill(Qt::black);
        const QImage image = RenderProgress(black, 0, 100, 50);  // knob from x 40 to 52
        const QColor frame(74, 92, 112);
        QCOMPARE(QColor(image.pixel(46, 2)), frame);                // the knob's top
        QCOMPARE(QColor(image.pixel(46, 13)), frame);               // the knob's bottom
        QCOMPARE(QColor(image.pixel(46, 5)), QColor(8, 173, 177));  // the track's line stops at the knob
        QCOMPARE(QColor(image.pixel(46, 10)), QColor(8, 173, 177));
        QCOMPARE(QColor(image.pixel(80, 5)), frame);   // the track's first row
        QCOMPARE(QColor(image.pixel(80, 10)), frame);  // the track's last row
        QCOMPARE(QColor(image.pixel(80, 11)), QColor(Qt::black));
    }

    // At rest the needle lies along the 0 mark; the label sits clear of it.
    void meterZeroLabelIsNotUnderTheNeedle()
    {
        const QSize size(162, 168);
        const MeterGeometry rest = ComputeMeterGeometry(size, 0.0);
        const QPolygonF needle(QPolygon({rest.base1, rest.tip, rest.base2, rest.tail}));
        const QRectF zero = MeterLabelBox(size, 0);
        QVERIFY(QRectF(QPointF(0, 0), size).contains(zero));
        QVERIFY(!needle.intersects(QPolygonF(zero)));
        // Without the shift the label would be on the needle: the check can fail.
        const QRectF onAngle = MeterLabelBox(size, 0).translated(-2, -14);
        QVERIFY(needle.intersects(QPolygonF(onAngle)));
        QVERIFY(QRectF(QPointF(0, 0), size).contains(MeterLabelBox(size, 100)));
    }

    void meterGeometry_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("angle");
        QTest::addColumn<bool>("shadowOnBase1");
        QTest::newRow("0") << 0.0 << 185.0 << true;
        QTest::newRow("100") << 100.0 << 20.0 << false;
        QTest::newRow("-5 as 0") << -5.0 << 185.0 << true;
        QTest::newRow("120 as 100") << 120.0 << 20.0 << false;
        QTest::newRow("60") << 60.0 << 86.0 << false;
        QTest::newRow("50") << 50.0 << 102.5 << true;
    }
    void meterGeometry()
    {
        QFETCH(double, value);
        QFETCH(double, angle);
        QFETCH(bool, shadowOnBase1);
        const MeterGeometry g = ComputeMeterGeometry(QSize(162, 168), value);
        QCOMPARE(g.radius, 72);
        QCOMPARE(g.centre, QPoint(81, 91));
        QCOMPARE(g.hubUnit, 3);
        QVERIFY(std::abs(g.angle - angle) < 1e-9);
        QCOMPARE(g.shadowOnBase1Side, shadowOnBase1);
    }

    void meterNeedlePoints()
    {
        const MeterGeometry g = ComputeMeterGeometry(QSize(162, 168), 0.0);
        QCOMPARE(g.tip, QPoint(13, 97));
        QCOMPARE(g.base1, QPoint(81, 97));
        QCOMPARE(g.base2, QPoint(81, 85));
        QCOMPARE(g.tail, QPoint(93, 90));
        QCOMPARE(ComputeMeterGeometry(QSize(210, 100), 0.0).radius, 90);
    }

    void meterPaintsTheNeedleAndHub()
    {
        QImage black(162, 168, QImage::Format_RGB32);
        black.fill(Qt::black);
        const QImage image = RenderMeter(black, 0.0, QColor(64, 64, 64), QColor(255, 255, 255));
        QCOMPARE(QColor(image.pixel(47, 94)), QColor(192, 192, 192));  // inside the needle
        QCOMPARE(QColor(image.pixel(130, 40)), QColor(Qt::black));     // nothing drawn elsewhere
        QVERIFY(Grey(image.pixel(81, 91)) > 200);                      // the hub's white centre
    }

    void thumbGeometry_data()
    {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("top");
        QTest::addColumn<QRect>("thumb");
        QTest::newRow("100 items, top 45") << 100 << 45 << QRect(0, 98, 4, 20);
        QTest::newRow("100 items, at the end") << 100 << 90 << QRect(0, 188, 4, 20);
        QTest::newRow("1000 items: minimum height") << 1000 << 0 << QRect(0, 8, 4, 4);
    }
    void thumbGeometry()
    {
        QFETCH(int, items);
        QFETCH(int, top);
        QFETCH(QRect, thumb);
        const ThumbGeometry g = ComputeThumbGeometry(QSize(5, 216), items, 10, top);
        QVERIFY(g.hasThumb);
        QCOMPARE(g.track, QRect(0, 8, 4, 200));
        QCOMPARE(g.thumb, thumb);
        QVERIFY(!ComputeThumbGeometry(QSize(5, 216), 10, 10, 0).hasThumb);
    }

    void headerBandPixels()
    {
        QImage black(200, 20, QImage::Format_RGB32);
        black.fill(Qt::black);
        const QImage image = RenderHeader(black, {{0, 100, "A"}, {100, 150, "B"}}, QFont());
        const int y0 = 2;
        QCOMPARE(Grey(image.pixel(0, y0 + 1)), 91);  // left piece of the first column at its edge
        QCOMPARE(Grey(image.pixel(1, y0 + 1)), 255);
        QCOMPARE(image.pixel(0, y0 + 11), qRgb(91, 91, 89));
        QCOMPARE(Grey(image.pixel(99, y0 + 1)), 91);  // one pixel left of the second column
        QCOMPARE(Grey(image.pixel(100, y0 + 1)), 255);
        QCOMPARE(Grey(image.pixel(101, y0 + 5)), 247);     // the fill column after it
        QCOMPARE(image.pixel(120, y0), qRgb(66, 66, 66));  // the line along the top
        QCOMPARE(Grey(image.pixel(148, y0 + 1)), 255);     // right piece
        QCOMPARE(Grey(image.pixel(149, y0 + 1)), 90);
        QCOMPARE(Grey(image.pixel(80, y0 + 16)), 214);  // the band between
        QCOMPARE(Grey(image.pixel(1, 0)), 0);           // above the band: the background
    }
};

WENDRAKE_TEST(GeometryTest)
#include "geometry_test.moc"
