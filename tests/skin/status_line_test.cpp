#include "ui/skin/status_line.h"
#include "support/test_main.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QSignalSpy>
#include <QTest>

namespace {

const QSize kSize(292, 28);

QImage Black()
{
    QImage black(kSize, QImage::Format_RGB32);
    black.fill(Qt::black);
    return black;
}

// Whether any pixel of a box has the colour (text is antialiased: its core has it).
bool HasColour(const QImage& image, const QRect& box, const QColor& colour)
{
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (QColor(image.pixel(x, y)) == colour)
                return true;
    return false;
}

}  // namespace

class StatusLineTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The bar along the foot fills with the batch; without a batch there is none.
    void progressBarFollowsThePercent_data()
    {
        QTest::addColumn<int>("percent");
        QTest::newRow("none") << -1;
        QTest::newRow("start") << 0;
        QTest::newRow("half") << 50;
        QTest::newRow("done") << 100;
    }
    void progressBarFollowsThePercent()
    {
        QFETCH(int, percent);
        const QFont font = QApplication::font();
        const StatusLineState state{QStringLiteral("1 of 2 files done"), percent, {}, false};
        const StatusLineGeometry g = ComputeStatusLineGeometry(kSize, font, state);
        QCOMPARE(g.bar.isEmpty(), percent < 0);
        QVERIFY(g.text.bottom() < (g.bar.isEmpty() ? kSize.height() : g.bar.top()));
        if (percent >= 0)
            QCOMPARE(g.fill, g.bar.width() * percent / 100);
        const QImage image = RenderStatusLine(Black(), font, state);
        const StatusLineLook look;
        const int y = g.bar.center().y();
        if (g.fill > 2)
            QCOMPARE(QColor(image.pixel(g.bar.left() + g.fill / 2, y)), look.accent);
        if (percent >= 0 && percent < 100)
            QCOMPARE(QColor(image.pixel(g.bar.right() - 2, y)), look.groove);
    }

    // A well of the skin's dark colour inside a frame; the text in the light colour, a hint muted;
    // the corners outside the rounding show the skin under it.
    void wellTextAndHint()
    {
        const QFont font = QApplication::font();
        const StatusLineLook look;
        const StatusLineState news{QStringLiteral("4 converted, 1 failed"), -1, {}, false};
        const QImage image = RenderStatusLine(Black(), font, news);
        QCOMPARE(QColor(image.pixel(0, 0)), QColor(Qt::black));
        QCOMPARE(QColor(image.pixel(kSize.width() - 4, kSize.height() / 2)), look.well);
        QCOMPARE(QColor(image.pixel(kSize.width() / 2, 0)), look.frame);
        const StatusLineGeometry g = ComputeStatusLineGeometry(kSize, font, news);
        QVERIFY(HasColour(image, g.text, look.text));
        QVERIFY(!HasColour(image, g.text, look.muted));
        const QImage hint = RenderStatusLine(Black(), font, {news.text, -1, {}, true});
        QVERIFY(HasColour(hint, g.text, look.muted));
        QVERIFY(!HasColour(hint, g.text, look.text));
    }

    // The action follows the text and keeps its width when the text is long.
    void actionFollowsTheText()
    {
        const QFont font = QApplication::font();
        const StatusLineGeometry shortText =
            ComputeStatusLineGeometry(kSize, font, {QStringLiteral("4 converted"), -1, QStringLiteral("Show"), false});
        QVERIFY(!shortText.action.isEmpty());
        QVERIFY(shortText.action.left() > shortText.text.right());
        QVERIFY(shortText.action.right() < kSize.width() / 2);
        // A short text is drawn whole, with the dash that leads to the action.
        const QString drawn = QStringLiteral("4 converted \u2014");
        QCOMPARE(QFontMetrics(font).elidedText(drawn, Qt::ElideRight, shortText.text.width()), drawn);
        const StatusLineGeometry longText = ComputeStatusLineGeometry(
            kSize, font, {QString(200, QLatin1Char('x')), -1, QStringLiteral("Show"), false});
        QCOMPARE(longText.action.width(), shortText.action.width());
        QVERIFY(longText.action.right() < kSize.width());
        QVERIFY(longText.text.right() < longText.action.left());
        QVERIFY(ComputeStatusLineGeometry(kSize, font, {QStringLiteral("x"), -1, {}, false}).action.isEmpty());
    }

    // The line is a status bar named by what it says; its action is a button that Tab reaches
    // only while it is offered, and pressing it is told.
    void widgetStatesAndAction()
    {
        QWidget window;
        SkinStatusLine line(&window);
        line.resize(kSize);
        window.show();
        line.SetHint(QStringLiteral("Select files"));
        QVERIFY(line.State().hint);
        QCOMPARE(line.accessibleName(), QStringLiteral("Select files"));
        QVERIFY(!line.Action()->isVisible());
        line.SetProgress(QStringLiteral("1 of 4 files done"), 25);
        QCOMPARE(line.State().percent, 25);
        QVERIFY(!line.State().hint);
        QVERIFY(!line.Action()->isVisible());
        line.SetResult(QStringLiteral("4 converted"), QStringLiteral("Show"));
        QCOMPARE(line.State().percent, -1);
        QVERIFY(line.Action()->isVisible());
        QCOMPARE(line.Action()->text(), QStringLiteral("Show"));
        QCOMPARE(line.Action()->accessibleName(), QStringLiteral("Show"));
        QCOMPARE(line.Action()->geometry(), ComputeStatusLineGeometry(kSize, line.font(), line.State()).action);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&line);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::StatusBar);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("4 converted"));
        QSignalSpy pressed(&line, &SkinStatusLine::ActionPressed);
        line.Action()->setFocus();
        QTest::keyClick(line.Action(), Qt::Key_Space);
        QCOMPARE(pressed.count(), 1);
        QTest::mouseClick(line.Action(), Qt::LeftButton);
        QCOMPARE(pressed.count(), 2);
        line.SetResult(QStringLiteral("0 converted"));
        QVERIFY(!line.Action()->isVisible());
    }
};

WENDRAKE_TEST(StatusLineTest)
#include "status_line_test.moc"
