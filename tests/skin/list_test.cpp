/*
 * Drives the skinned list, its header and its scroll bar with synthetic events and direct calls,
 * and checks scrolling, selection, item data, drops and drawing. Most tests start from Fixture,
 * whose list shows exactly ten rows; clicks are aimed through Row() and the selection is read back
 * through Selected(). The parent widget catches the message sent for accepted drops. The last
 * tests need no widget: they call RenderListRows and ElideFileText with images and texts made on
 * the spot.
 */
#include "skin/wav_header_ctrl.h"
#include "skin/wav_list_ctrl.h"
#include "skin/wav_list_render.h"
#include "skin/wav_verticle_scrollbar.h"
#include "support/test_main.h"

#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

namespace {

// The list's parent: records the drops it is told about.
class Parent : public QWidget {
public:
    // One entry for each message, holding its file count, so a test sees both how often the list
    // reported and how much.
    QList<int> dropped;

protected:
    bool event(QEvent* e) override
    {
        if (int(e->type()) == WM_FILESDROPPED) {
            // The cast trusts the event number alone, so whatever is sent as WM_FILESDROPPED must
            // be a FilesDroppedEvent.
            dropped << static_cast<FilesDroppedEvent*>(e)->Count();
            return true;
        }
        return QWidget::event(e);
    }
};

struct Fixture {
    Parent parent;
    CWavListCtrl* list;

    explicit Fixture(int items, int columns = 3)
    {
        parent.resize(400, 600);
        list = new CWavListCtrl(&parent);
        list->move(20, 10);
        list->InitSkin(true, QString(), nullptr);
        // Columns go in before items, because InsertItem returns -1 on a list without columns.
        for (int c = 0; c < columns; ++c)
            list->InsertColumn(c, QStringLiteral("C%1").arg(c), 60);
        // The height is an exact multiple of the row height. Ten visible rows are the base of the
        // numbers below: 25 items, for example, can scroll to a top of 25 - 10 = 15 at most.
        list->resize(200, CWavListCtrl::kHeaderHeight + 10 * list->RowHeight());
        for (int i = 0; i < items; ++i) {
            list->InsertItem(i, QStringLiteral("item %1").arg(i));
            list->SetItemData(i, QStringLiteral("/music/%1.mp3").arg(i));
        }
    }
    // Counts rows from the top of the visible part, not from the first item: with Top() at 2,
    // Row(0) hits item 2. The extra 2 pixels keep the point inside the row instead of on its
    // border.
    QPoint Row(int row) const { return {10, CWavListCtrl::kHeaderHeight + row * list->RowHeight() + 2}; }
    QList<int> Selected() const
    {
        QList<int> items;
        // The walk runs from the last selected item backwards, so each one is put in front to give
        // ascending order.
        for (int i = list->GetLastSelected(); i >= 0; i = list->GetPrevSelected(i))
            items.prepend(i);
        return items;
    }
    // The delta is the wheel's angle, 120 for a usual notch; negative values scroll towards the
    // end of the list.
    void Wheel(int delta)
    {
        QWheelEvent wheel(QPointF(10, 30), list->mapToGlobal(QPointF(10, 30)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(list, &wheel);
    }
};

}  // namespace

class ListTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scrolling()
    {
        Fixture f(25);
        QCOMPARE(f.list->VisibleRows(), 10);
        f.list->ScrollDown(100);
        QCOMPARE(f.list->Top(), 15);
        f.list->ScrollUp(100);
        QCOMPARE(f.list->Top(), 0);
        f.list->OnVScroll(CWavListCtrl::SB_PAGEDOWN, 0);
        // A page is one row less than the visible ten, so the last row of the old page stays in
        // sight as the first of the new one.
        QCOMPARE(f.list->Top(), 9);
        f.list->OnVScroll(CWavListCtrl::SB_THUMBTRACK, 4);
        // The 4 is a distance counted upwards, not a row to go to: 9 - 4 = 5.
        QCOMPARE(f.list->Top(), 5);
        f.list->EnsureVisible(20);
        // Item 20 was below the visible rows 5 to 14, so it becomes the last visible one: 20 - 10
        // + 1 = 11.
        QCOMPARE(f.list->Top(), 11);
        Fixture few(5);
        few.list->ScrollDown(1);
        QCOMPARE(few.list->Top(), 0);
    }

    void wheel()
    {
        Fixture f(25);
        f.Wheel(-240);
        QCOMPARE(f.list->Top(), 2);
        f.Wheel(100);
        // 100 is less than a full step of 120 and moves nothing. Even added to the next 120 it
        // makes 220, still only one full step, so the top then goes from 2 to 1.
        QCOMPARE(f.list->Top(), 2);
        f.Wheel(120);
        QCOMPARE(f.list->Top(), 1);
    }

    void insertRules()
    {
        Fixture none(0, 0);
        QCOMPARE(none.list->InsertItem(0, "x"), -1);
        Fixture f(3);
        // With three items the valid places are 0 to 3, where 3 appends; 4 would leave a gap.
        QCOMPARE(f.list->InsertItem(4, "x"), -1);
        QCOMPARE(f.list->GetItemCount(), 3);
        QCOMPARE(f.list->InsertItem(3, "appended"), 3);
        f.list->SetItemText(3, 2, "time");
        // Filled beforehand so that the check can tell an empty text written by GetItemText from a
        // variable left alone.
        QString text = "unchanged";
        QVERIFY(f.list->GetItemText(0, 2, text));
        QCOMPARE(text, QString());  // padded with empty texts
        QVERIFY(f.list->GetItemText(3, 2, text));
        QCOMPARE(text, QStringLiteral("time"));
        QVERIFY(!f.list->GetItemText(9, 0, text));
        QCOMPARE(f.list->InsertItem(1, "middle"), 1);
        QCOMPARE(f.list->ItemText(2, 0), QStringLiteral("item 1"));
        // The new item starts without data, and the paths of the items after it move along with
        // them.
        QCOMPARE(f.list->GetItemData(1), QString());
        QCOMPARE(f.list->GetItemData(2), QStringLiteral("/music/1.mp3"));
    }

    void columnLimit()
    {
        Fixture f(0, 10);
        // The fixture has already taken columns 0 to 9, so the count must still be ten after both
        // refusals.
        QCOMPARE(f.list->InsertColumn(10, "eleventh", 10), -1);
        QCOMPARE(f.list->InsertColumn(12, "gap", 10), -1);
        QCOMPARE(f.list->GetColumnCount(), 10);
    }

    void deleteKeepsStatesAndDataWithTheirItems()
    {
        Fixture f(25);
        f.list->ScrollDown(5);
        f.list->SetItemSelected(10, true);
        f.list->DeleteItem(2);  // above the shown window
        // The top follows the deletion, so the same items stay in view, and the selection moves
        // with its item from 10 to 9.
        QCOMPARE(f.list->Top(), 4);
        QVERIFY(f.list->IsSelected(9));
        QCOMPARE(f.list->GetItemData(9), QStringLiteral("/music/10.mp3"));
        f.list->ScrollUp(100);
        f.list->ScrollDown(3);
        f.list->DeleteItem(3);  // the first shown item
        // Deleting the first visible item also lowers the top, from 3 to 2. Old item 4 becomes
        // item 3 and stays on the second visible row, while item 2 comes into view above it.
        QCOMPARE(f.list->Top(), 2);
        // Two items in front of it are gone, so the one that began as 10 is now 8.
        QCOMPARE(f.list->FindItemByData("/music/10.mp3"), 8);
        QCOMPARE(f.list->FindItemByData("/MUSIC/10.mp3"), -1);  // paths compare exactly
    }

    void clicksSelect()
    {
        Fixture f(10);
        QTest::mouseClick(f.list, Qt::LeftButton, Qt::NoModifier, f.Row(7));
        QCOMPARE(f.list->Anchor(), 7);
        QTest::mouseClick(f.list, Qt::LeftButton, Qt::ShiftModifier, f.Row(3));
        // Shift selects from the anchor to the clicked row, here upwards, and leaves the anchor in
        // place for a further Shift click.
        QCOMPARE(f.Selected(), (QList<int>{3, 4, 5, 6, 7}));
        QCOMPARE(f.list->Anchor(), 7);
        QTest::mouseClick(f.list, Qt::LeftButton, Qt::ControlModifier, f.Row(5));
        QCOMPARE(f.Selected(), (QList<int>{3, 4, 6, 7}));
        // A Ctrl click moves the anchor even when it takes the row out of the selection.
        QCOMPARE(f.list->Anchor(), 5);
        QTest::mouseClick(f.list, Qt::LeftButton, Qt::NoModifier, f.Row(1));
        QCOMPARE(f.Selected(), QList<int>{1});
        // Sent straight to the list, at a height above its first row, so no item is hit and the
        // selection is cleared.
        QTest::mouseClick(f.list, Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));  // the header: empty space
        QCOMPARE(f.Selected(), QList<int>{});
    }

    // The context menu acts on the selection, so a right click must leave it as the user means it.
    void rightClickSelects_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("anchor");
        QTest::newRow("unselected row: only it") << 9 << QList<int>{9} << 9;
        // The selection survives, but the anchor still moves from 6, the last row clicked, to the
        // row under the pointer.
        QTest::newRow("selected row: the selection stays") << 4 << (QList<int>{3, 4, 6}) << 4;
        // -1 stands for the free row below the items; a click there clears the selection and keeps
        // the anchor at 6.
        QTest::newRow("empty space: nothing") << -1 << QList<int>{} << 6;
    }
    void rightClickSelects()
    {
        QFETCH(int, row);
        QFETCH(QList<int>, selected);
        QFETCH(int, anchor);
        Fixture f(10);
        f.list->resize(200, CWavListCtrl::kHeaderHeight + 11 * f.list->RowHeight());  // a free row at the foot
        QTest::mouseClick(f.list, Qt::LeftButton, Qt::NoModifier, f.Row(3));
        QTest::mouseClick(f.list, Qt::LeftButton, Qt::ControlModifier, f.Row(4));
        QTest::mouseClick(f.list, Qt::LeftButton, Qt::ControlModifier, f.Row(6));
        QCOMPARE(f.Selected(), (QList<int>{3, 4, 6}));
        QTest::mouseClick(f.list, Qt::RightButton, Qt::NoModifier, f.Row(row < 0 ? 10 : row));
        QCOMPARE(f.Selected(), selected);
        QCOMPARE(f.list->Anchor(), anchor);
    }

    void keysMoveTheAnchor()
    {
        Fixture f(12);
        QTest::keyClick(f.list, Qt::Key_Down);
        QCOMPARE(f.Selected(), QList<int>{});  // no anchor yet
        // Selecting from code sets the anchor too, so the next Down starts at 10, and its move
        // replaces the selection instead of adding to it.
        f.list->SetItemSelected(10, true);
        QTest::keyClick(f.list, Qt::Key_Down);
        QCOMPARE(f.Selected(), QList<int>{11});
        QCOMPARE(f.list->Top(), 2);  // scrolled into view
        QTest::keyClick(f.list, Qt::Key_Down);
        QCOMPARE(f.Selected(), QList<int>{11});  // at the last item
        f.list->SetItemSelected(11, false);
        QTest::mouseClick(f.list, Qt::LeftButton, Qt::NoModifier, QPoint(10, f.Row(0).y()));
        // The top is still 2, so the first visible row is item 2.
        QCOMPARE(f.Selected(), QList<int>{2});
        // Two presses reach item 0; the other three must stay there and not run past the start or
        // lose the selection.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(f.list, Qt::Key_Up);
        QCOMPARE(f.Selected(), QList<int>{0});
        QCOMPARE(f.list->Top(), 0);
    }

    void selectionWalk()
    {
        Fixture f(6);
        f.list->SetItemSelected(1, true);
        f.list->SetItemSelected(4, true);
        QCOMPARE(f.list->GetLastSelected(), 4);
        QCOMPARE(f.list->GetPrevSelected(4), 1);
        QCOMPARE(f.list->GetPrevSelected(1), -1);
        // A start beyond the last item is allowed and finds the last selected one.
        QCOMPARE(f.list->GetPrevSelected(99), 4);
        QVERIFY(!f.list->SetItemSelected(6, true));
    }

    void dropsKeepMp3AndWavInTheirCase()
    {
        Fixture f(0);
        // Only the end of the name counts, in upper or lower case: "c.mp3.txt" is refused and
        // "x.mp3.mp3" is taken.
        QCOMPARE(f.list->AcceptDroppedFiles({"/a/A.MP3", "/a/b.wav", "/a/c.mp3.txt", "/a/x.mp3.mp3"}), 3);
        QCOMPARE(f.parent.dropped, QList<int>{3});
        QString path;
        QVERIFY(f.list->GetDroppedFile(0, path));
        QCOMPARE(path, QStringLiteral("/a/A.MP3"));
        // Indices count accepted files only, so the refused third name leaves no gap and 2 is the
        // fourth name given.
        QVERIFY(f.list->GetDroppedFile(2, path));
        QCOMPARE(path, QStringLiteral("/a/x.mp3.mp3"));
        QVERIFY(!f.list->GetDroppedFile(3, path));
        QCOMPARE(f.list->AcceptDroppedFiles({"/a/notes.txt"}), 0);
        QCOMPARE(f.parent.dropped, QList<int>{3});  // nothing sent for nothing accepted
    }

    void currentItemAndRowColours()
    {
        Fixture f(3);
        f.parent.show();
        f.list->SetItemSelected(0, true);
        f.list->SetCurrentItem(1);
        const QImage image = f.list->grab().toImage();
        // The three columns end at x 180, so x 195 shows the row's background and cannot land on a
        // letter.
        QCOMPARE(QColor(image.pixel(195, f.Row(0).y())), CWavListCtrl::kSelectedColour);
        QCOMPARE(QColor(image.pixel(195, f.Row(1).y())), CWavListCtrl::kCurrentColour);
        f.list->ClearCurrentItem();
        QCOMPARE(f.list->CurrentItem(), -1);
    }

    void headerColumnsResizeByDragging()
    {
        Fixture f(3);
        CWavHeaderCtrl* header = f.list->Header();
        QSignalSpy changed(header, &CWavHeaderCtrl::HeaderItemChanged);
        // The column's width follows the pointer: 60 plus a drag of 25 gives 85, and the next
        // column's left edge moves with it.
        QTest::mousePress(header, Qt::LeftButton, Qt::NoModifier, QPoint(60, 10));  // column 0's right edge
        QTest::mouseMove(header, QPoint(85, 10));
        QTest::mouseRelease(header, Qt::LeftButton, Qt::NoModifier, QPoint(85, 10));
        QCOMPARE(header->ItemWidth(0), 85);
        QCOMPARE(header->Items()[1].left, 85);
        // The number of signals during a drag is left open; only the last one's column is checked.
        QVERIFY(changed.count() >= 1);
        QCOMPARE(changed.last().at(0).toInt(), 0);
        QTest::mousePress(header, Qt::LeftButton, Qt::NoModifier, QPoint(30, 10));  // not an edge
        QTest::mouseMove(header, QPoint(5, 10));
        QTest::mouseRelease(header, Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
        QCOMPARE(header->ItemWidth(0), 85);
    }

    void scrollBarDragsAndPages()
    {
        Fixture f(100);
        CWavVerticleScrollbar* bar = f.list->ScrollBar();
        bar->setGeometry(0, 0, 5, 216);
        // Ten of 100 items are visible, so the thumb takes a tenth of the 200-pixel track, and one
        // item is worth 2 pixels.
        QCOMPARE(bar->Geometry().thumb, QRect(0, 8, 4, 20));
        QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(2, 10));
        QTest::mouseMove(bar, QPoint(2, 11));  // one pixel: nothing
        QCOMPARE(f.list->Top(), 0);
        // Measured from the press at y 10, not from the last move: 5 / 2 rounds down to two rows.
        QTest::mouseMove(bar, QPoint(2, 15));  // five pixels at 2 per item: two rows
        QCOMPARE(f.list->Top(), 2);
        QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(2, 15));
        QCOMPARE(f.list->Top(), 2);  // the end of a drag sends nothing
        // At top 2 the thumb covers y 12 to 31, so 150 is below it and pages down. At top 11 it
        // starts at y 30, so the click at 9 is above it and pages back.
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(2, 150));
        QCOMPARE(f.list->Top(), 11);  // page down: 9 rows
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(2, 9));
        QCOMPARE(f.list->Top(), 2);  // page up
    }

    // The rows are a pure function of their looks: a file that could not be converted is
    // written in its own colour, the others in white.
    void renderedRowsShowProblems()
    {
        QImage black(200, 60, QImage::Format_RGB32);
        black.fill(Qt::black);
        ListLook look;
        look.skin = QRegion(black.rect());
        look.font.setPixelSize(11);
        look.columnWidths = {200};
        look.problemText = CWavListCtrl::kProblemColour;
        // The rows differ only in their last flag, which marks the problem, so a difference in
        // colour must come from it.
        const QImage image = RenderListRows(
            black, look, {{{"MMMMMMMM"}, false, false, false}, {{"MMMMMMMM"}, false, false, true}});
        // Counts matching pixels in the whole band of one row, so the test need not know where the
        // font puts its strokes.
        auto count = [&image, &look](int row, auto matches) {
            int n = 0;
            for (int y = look.headerHeight + row * look.rowHeight;
                 y < look.headerHeight + (row + 1) * look.rowHeight; ++y)
                for (int x = 0; x < image.width(); ++x)
                    n += matches(QColor(image.pixel(x, y))) ? 1 : 0;
            return n;
        };
        auto white = [](QColor c) { return c == QColor(Qt::white); };
        // Loose on purpose: smoothed letter edges mix the text colour with the black behind, so
        // only a clear lead of red over green is asked for.
        auto reddish = [](QColor c) { return c.red() > 150 && c.red() > c.green() + 60; };
        QVERIFY(count(0, white) > 0);
        QCOMPARE(count(0, reddish), 0);
        QCOMPARE(count(1, white), 0);
        QVERIFY(count(1, reddish) > 0);

        // The playing row has its own colour, neither white nor the problem's red.
        look.playingText = CWavListCtrl::kPlayingColour;
        // The fifth flag marks the playing row; the three before it stay off so that no other
        // state affects the colour.
        const QImage playing = RenderListRows(black, look, {{{"MMMMMMMM"}, false, false, false, true}});
        int greenish = 0;
        for (int y = look.headerHeight; y < look.headerHeight + look.rowHeight; ++y)
            for (int x = 0; x < playing.width(); ++x) {
                const QColor c(playing.pixel(x, y));
                QVERIFY(c != QColor(Qt::white));
                greenish += c.green() > 150 && c.green() > c.red() + 60 ? 1 : 0;
            }
        QVERIFY(greenish > 0);
    }

    // The now-playing mark tells playing, paused and ended apart by its glyph.
    void playingMarks()
    {
        QImage black(200, 40, QImage::Format_RGB32);
        black.fill(Qt::black);
        ListLook look;
        look.skin = QRegion(black.rect());
        look.font.setPixelSize(11);
        look.columnWidths = {200};
        look.playingText = CWavListCtrl::kPlayingColour;
        // Only the mark changes between the three images; text, font and colours are the same, so
        // any difference comes from the glyph.
        auto render = [&](PlayingMark mark) {
            ListRowLook row{{"MMMMMMMM"}, false, false, false, true};
            row.playingMark = mark;
            return RenderListRows(black, look, {row});
        };
        const QImage playing = render(PlayingMark::Playing);
        const QImage paused = render(PlayingMark::Paused);
        const QImage ended = render(PlayingMark::Ended);
        QVERIFY(playing != paused);
        QVERIFY(playing != ended);
        QVERIFY(paused != ended);
    }

    void elidedNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("ending");
        QTest::newRow("fits") << "song.mp3" << 200 << "song.mp3";
        QTest::newRow("long name keeps its extension")
            << "A very long name of a recording made on a Sunday.wav" << 90 << ".wav";
        QTest::newRow("path keeps its name")
            << "/home/me/Music/Albums/Some Band/Some Album/song.mp3" << 120 << "/song.mp3";
        // Here even the file name is too wide, so only the end of the extension is required.
        QTest::newRow("path narrower than its name")
            << "/home/me/Music/A very long name of a recording.mp3" << 60 << "mp3";
    }
    void elidedNames()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, ending);
        QFont font;
        // A size in pixels keeps the text widths independent of the screen's resolution.
        font.setPixelSize(11);
        const QFontMetrics metrics(font);
        const QString shown = ElideFileText(text, metrics, width);
        QVERIFY2(shown.endsWith(ending), qPrintable(shown));
        QVERIFY(metrics.horizontalAdvance(shown) <= width);
        // Text is shortened exactly when it is too wide; one that fits must come back unchanged.
        QCOMPARE(shown == text, metrics.horizontalAdvance(text) <= width);
    }
};

WENDRAKE_TEST(ListTest)
#include "list_test.moc"
