/*
 * Checks the skinned button from its parts up to the whole widget. First come the plain functions
 * that choose a state, widen the transparent colour into a range and lay a face over the skin.
 * Then real buttons get face bitmaps written to the test's home folder, are driven by mouse and
 * key events, and are judged by their state, their signals and the pixels of a grab. The four
 * faces differ in colour, so a pixel tells which face was drawn.
 */
#include "ui/skin/focus_ring.h"
#include "ui/skin/skin_button.h"
#include "support/test_main.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

namespace {

// A face bitmap of 14 × 12 pixels: a 10 × 8 block of colour in magenta.
QString FaceFile(const QString& name, QRgb colour)
{
    QImage image(14, 12, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 255));
    for (int y = 2; y < 10; ++y)
        for (int x = 2; x < 12; ++x)
            image.setPixel(x, y, colour);
    const QString path = test::TestHome() + "/" + name;
    image.save(path, "BMP");
    return path;
}

}  // namespace

class ButtonTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows set several flags at once on purpose: only such overlaps show which one wins.
    void stateOrder_data()
    {
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<bool>("pressed");
        QTest::addColumn<bool>("hover");
        QTest::addColumn<int>("state");
        QTest::newRow("disabled beats all") << true << true << true << int(ButtonState::Disabled);
        QTest::newRow("pressed beats hover") << false << true << true << int(ButtonState::Pressed);
        QTest::newRow("hover") << false << false << true << int(ButtonState::Hover);
        QTest::newRow("normal") << false << false << false << int(ButtonState::Normal);
    }
    void stateOrder()
    {
        QFETCH(bool, disabled);
        QFETCH(bool, pressed);
        QFETCH(bool, hover);
        QFETCH(int, state);
        QCOMPARE(int(CurrentButtonState(disabled, pressed, hover)), state);
    }

    // Each channel is widened by 10 and held within 0 to 255: red 5 gives 0 to 15, green 0 gives 0
    // to 10, blue 255 gives 245 to 255. Without the clamp a channel would wrap or spill into its
    // neighbour.
    void transparentRangeIsClamped()
    {
        const ColourRange range = TransparentRange(qRgb(5, 0, 255), qRgb(10, 10, 10));
        QCOMPARE(range.low, qRgb(0, 0, 245));
        QCOMPARE(range.high, qRgb(15, 10, 255));
    }

    void compositingShowsTheSkinOnlyUnderExactMagenta()
    {
        QImage face(3, 1, QImage::Format_RGB32);
        face.setPixel(0, 0, qRgb(255, 0, 255));
        // Near magenta but not equal to it: with tolerance 0 it is drawn as part of the face,
        // while the outline below leaves it out.
        face.setPixel(1, 0, qRgb(250, 0, 250));
        face.setPixel(2, 0, qRgb(10, 20, 30));
        QImage skin(3, 1, QImage::Format_RGB32);
        skin.fill(qRgb(1, 1, 1));
        const QImage out =
            CompositeFace(skin, face, QRect(0, 0, 3, 1), TransparentRange(qRgb(255, 0, 255), 0));
        QCOMPARE(out.pixel(0, 0), qRgb(1, 1, 1));
        QCOMPARE(out.pixel(1, 0), qRgb(250, 0, 250));
        QCOMPARE(out.pixel(2, 0), qRgb(10, 20, 30));
        // The outline, made with tolerance 10, drops both magenta-like pixels.
        QCOMPARE(BitmapRegion::RegionFromBitmap(face, kTransparentColour, kOutlineTolerance),
                 QRegion(2, 0, 1, 1));
    }

    void compositingReadsThroughTheBox()
    {
        QImage face(4, 2, QImage::Format_RGB32);
        face.fill(qRgb(255, 0, 255));
        face.setPixel(2, 1, qRgb(9, 9, 9));
        // The skin piece has the size of the box, not of the face: it is read from 0,0 while the
        // face is read from the box's corner.
        QImage skin(2, 1, QImage::Format_RGB32);
        skin.fill(qRgb(1, 1, 1));
        const QImage out =
            CompositeFace(skin, face, QRect(1, 1, 2, 1), TransparentRange(qRgb(255, 0, 255), 0));
        // Output pixel 0,0 is face pixel 1,1, magenta, so the skin shows; output pixel 1,0 is face
        // pixel 2,1, the coloured one.
        QCOMPARE(out.pixel(0, 0), qRgb(1, 1, 1));
        QCOMPARE(out.pixel(1, 0), qRgb(9, 9, 9));
    }

    void buttonTakesItsFacesSizeAndStates()
    {
        const QString folder = test::TestHome();
        // Unlike FaceFile, this puts a 6 × 4 block at 2,1 in a 10 × 6 bitmap, with unequal
        // margins, so that mixing up x and y would be noticed.
        auto face = [&](const QString& name, QRgb colour) {
            QImage image(10, 6, QImage::Format_RGB32);
            image.fill(qRgb(255, 0, 255));
            for (int y = 1; y < 5; ++y)
                for (int x = 2; x < 8; ++x)
                    image.setPixel(x, y, colour);
            image.save(folder + "/" + name, "BMP");
            return folder + "/" + name;
        };
        // Declared before the button, which is given its address, and so destroyed after it. The
        // parent too must come before the button: a parent destroyed first would delete a child
        // that lives on the stack.
        BitmapRegion skin;
        QWidget parent;
        SkinButton button(&parent);
        button.SetBitmaps(face("n.bmp", qRgb(10, 10, 10)), face("h.bmp", qRgb(20, 20, 20)),
                          face("p.bmp", qRgb(30, 30, 30)), face("d.bmp", qRgb(40, 40, 40)), &skin);
        // The size of the coloured block, not of the bitmap; the magenta margin is cut off.
        QCOMPARE(button.size(), QSize(6, 4));
        // Pixel 0,0 of the kept face is pixel 2,1 of the file, the block's first.
        QCOMPARE(button.Face(ButtonState::Hover).pixel(0, 0), qRgb(20, 20, 20));
        button.EnableButton(false);
        QCOMPARE(int(button.State()), int(ButtonState::Disabled));
        // The button goes down while disabled: the state stays Disabled, but the flag is kept and
        // shows as Pressed once the button is enabled again.
        button.setDown(true);
        QCOMPARE(int(button.State()), int(ButtonState::Disabled));
        button.EnableButton(true);
        QCOMPARE(int(button.State()), int(ButtonState::Pressed));
        QCOMPARE(button.grab().toImage().pixel(1, 1), qRgb(30, 30, 30));
        button.setDown(false);

        // Held down, it stays pressed while the pointer wanders off; released outside, it is
        // neither pressed nor hovered.
        QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(int(button.State()), int(ButtonState::Pressed));
        // A move names no button of its own; the left one is given as held. The point 40,40 lies
        // well outside the 6 × 4 button.
        QMouseEvent away(QEvent::MouseMove, QPointF(40, 40), button.mapToGlobal(QPointF(40, 40)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&button, &away);
        // Qt clears the down flag when a held pointer leaves the button, so the state checked next
        // cannot come from isDown() alone.
        QVERIFY(!button.isDown());
        QCOMPARE(int(button.State()), int(ButtonState::Pressed));
        QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(40, 40));
        QCOMPARE(int(button.State()), int(ButtonState::Normal));
    }

    void keyboardReachesAndPressesButtons()
    {
        BitmapRegion skin;
        QWidget parent;
        SkinButton first(&parent);
        SkinButton second(&parent);
        for (SkinButton* button : {&first, &second})
            button->SetBitmaps(FaceFile("kn.bmp", qRgb(10, 10, 10)), FaceFile("kh.bmp", qRgb(20, 20, 20)),
                               FaceFile("kp.bmp", qRgb(30, 30, 30)), FaceFile("kd.bmp", qRgb(40, 40, 40)),
                               &skin);
        // Each button is 10 pixels wide, so at x 20 the second lies clear of the first.
        second.move(20, 0);
        parent.show();
        parent.activateWindow();
        // A widget gets the keyboard focus only in an active window; without this wait the focus
        // checks would depend on timing.
        QVERIFY(QTest::qWaitForWindowActive(&parent));
        first.setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(first.hasFocus());
        QTest::keyClick(&first, Qt::Key_Tab);
        QVERIFY(second.hasFocus());

        // The ring runs along the focused button's outline only.
        QCOMPARE(QColor(second.grab().toImage().pixel(0, 0)), kFocusRingColour);
        // The centre of the 10 × 8 face keeps the normal colour, and the first button's corner
        // shows its face again since the focus has left it.
        QCOMPARE(second.grab().toImage().pixel(5, 4), qRgb(10, 10, 10));
        QCOMPARE(first.grab().toImage().pixel(0, 0), qRgb(10, 10, 10));

        QSignalSpy clicked(&second, &QAbstractButton::clicked);
        QTest::keyClick(&second, Qt::Key_Space);
        QCOMPARE(clicked.count(), 1);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // A new key event starts out accepted. Ignoring it first makes the later check prove that
        // the button took it.
        enter.ignore();
        QCoreApplication::sendEvent(&second, &enter);
        QVERIFY(enter.isAccepted());  // no dialog's default button takes it
        // The press alone has clicked; no release of Return was sent.
        QCOMPARE(clicked.count(), 2);
    }
};

WENDRAKE_TEST(ButtonTest)
#include "button_test.moc"
