/*
 * Drives the skinned list with its header, scroll bar and row delegate as a user would, and checks
 * what it selects, signals, paints and tells assistive technology. Each test builds a Fixture: a
 * model with three columns, a parent widget with a dark palette, and the view in it. Input goes to
 * the viewport, the view, the header or the scroll bar as Qt events; results are read from the
 * selection, from signal spies or from the pixels of a grab. Points are mostly given in viewport
 * coordinates, which begin below the header, whereas a grab and the view's mask begin at the
 * header's top.
 */
#include "ui/skin/focus_ring.h"
#include "ui/skin/list_roles.h"
#include "ui/skin/skin_header_view.h"
#include "ui/skin/skin_list_render.h"
#include "ui/skin/skin_list_view.h"
#include "ui/skin/row_delegate.h"
#include "ui/skin/skin_vertical_scrollbar.h"
#include "support/test_main.h"

#include <QAccessible>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// A list ready for use, 200 pixels wide with ten rows in sight. Many expected numbers in the tests
// follow from these sizes, so a change here moves them too.
struct Fixture {
    QStandardItemModel model;
    QWidget parent;
    // Belongs to parent, which deletes it. As parent is declared after model, it is destroyed
    // first, and the view is gone before the model it reads.
    SkinListView* view;

    // Fills the model before the view sees it, then sets the view up in order: the model first,
    // since it brings the columns, then the skin, the column widths and the size, and the parent
    // is shown last.
    explicit Fixture(int rows)
    {
        model.setHorizontalHeaderLabels(
            {QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Time")});
        for (int r = 0; r < rows; ++r) {
            auto* name = new QStandardItem(QStringLiteral("item %1").arg(r));
            name->setData(QStringLiteral("/music/%1.mp3").arg(r), list_roles::Path);
            // Minus one is a row not in work; tests that want a progress bar put a percentage here
            // instead.
            name->setData(-1, list_roles::Progress);
            name->setData(int(RowMark::None), list_roles::Mark);
            // Read back through the accessibility interface as the description of the name cell.
            name->setData(QStringLiteral("waiting"), Qt::AccessibleDescriptionRole);
            model.appendRow({name, new QStandardItem(QStringLiteral("%1 MB").arg(r)),
                             new QStandardItem(QStringLiteral("0:%1").arg(r, 2, 10, QLatin1Char('0')))});
        }
        QPalette dark = parent.palette();
        dark.setColor(QPalette::Window, Qt::black);  // the well of the skin the list lies in
        parent.setPalette(dark);
        parent.resize(400, 600);
        view = new SkinListView(&parent);
        view->move(20, 10);
        view->setModel(&model);
        view->InitSkin(true, QString(), nullptr);
        // Three columns of 60 cover 180 of the 200 pixels. The 20 left over are part of the rows
        // but hold no text, which is why the pixel tests look at x 195.
        for (int c = 0; c < 3; ++c)
            view->SetColumnWidth(c, 60);
        // Exactly ten rows fit below the header. With 30 rows the scroll bar therefore ends at 30
        // − 10 = 20, and a page, being one row less, is 9.
        view->resize(200, SkinListView::kHeaderHeight + 10 * view->RowHeight());
        parent.show();  // lays the viewport out below the header
    }
    // A point in a row, in the viewport; row 10 lies below the list.
    QPoint Row(int row) const { return {10, row * view->RowHeight() + 2}; }
    QList<int> Selected() const
    {
        QList<int> rows;
        // The selection model lists rows by its ranges, in no promised order, hence the sort
        // before they are compared.
        for (const QModelIndex& index : view->selectionModel()->selectedRows())
            rows << index.row();
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // Clicks as a sentence: "click 3, ctrl 5, shift 1, right 4, click empty".
    void Clicks(const QString& script)
    {
        // Each step needs two words, a kind and a target, parted by one space; steps are parted by
        // a comma and a space. The clicks run in order on the same view, so each builds on the
        // selection and anchor left by those before it.
        for (const QString& step : script.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
            const QStringList words = step.split(QLatin1Char(' '));
            // "empty" clicks where row 10 would be, so it means empty space only in a fixture of
            // at most ten rows.
            const int row = words[1] == QLatin1String("empty") ? 10 : words[1].toInt();
            Qt::KeyboardModifiers modifiers;
            if (words[0] == QLatin1String("ctrl"))
                modifiers = Qt::ControlModifier;
            else if (words[0] == QLatin1String("shift"))
                modifiers = Qt::ShiftModifier;
            // "click" and "right" leave the modifiers empty; "right" differs by the button alone.
            const Qt::MouseButton button =
                words[0] == QLatin1String("right") ? Qt::RightButton : Qt::LeftButton;
            QTest::mouseClick(view->viewport(), button, modifiers, Row(row));
        }
    }
    void Wheel(int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // A notch of an ordinary wheel is 120, and a negative delta turns towards the user, which
        // scrolls down: −240 is two notches down.
        QWheelEvent wheel(QPointF(10, 10), view->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view->viewport(), &wheel);
    }
    // For tests that need the keyboard focus, which a widget has only while its window is active.
    void Activate()
    {
        parent.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&parent));
    }
    // The colour of a pixel of the viewport in a grab of the whole view.
    QColor Pixel(const QImage& grab, QPoint inViewport) const
    {
        // The grab starts at the view's corner, with the header on top, so the viewport's offset
        // is added.
        return grab.pixelColor(inViewport + view->viewport()->pos());
    }
};

}  // namespace

class ListViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mouseSelects_data()
    {
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<QList<int>>("selected");
        QTest::newRow("a click selects only its row") << "click 3, click 5" << QList<int>{5};
        // The selection goes from 3 to 3 and 5, and then the second ctrl+click on 3 takes it out
        // again.
        QTest::newRow("ctrl+click toggles") << "click 3, ctrl 5, ctrl 3" << QList<int>{5};
        QTest::newRow("shift+click extends from the anchor") << "click 2, shift 5" << QList<int>{2, 3, 4, 5};
        // The anchor stays at 4: the first shift+click gives 4 to 6, the second replaces that with
        // 1 to 4, so 5 and 6 must go.
        QTest::newRow("shift+click again reaches from the same anchor")
            << "click 4, shift 6, shift 1" << QList<int>{1, 2, 3, 4};
        QTest::newRow("a click on empty space clears") << "click 3, click empty" << QList<int>{};
        QTest::newRow("ctrl+click on empty space keeps") << "click 3, ctrl empty" << QList<int>{3};
        // Rows 3 and 4 are selected when row 6 is right-clicked, so a menu opened there speaks of
        // row 6 alone.
        QTest::newRow("right click on an unselected row: only it")
            << "click 3, ctrl 4, right 6" << QList<int>{6};
        QTest::newRow("right click on a selected row keeps the selection")
            << "click 3, ctrl 4, right 3" << QList<int>{3, 4};
        QTest::newRow("right click on empty space clears") << "click 3, right empty" << QList<int>{};
    }
    void mouseSelects()
    {
        QFETCH(QString, clicks);
        QFETCH(QList<int>, selected);
        // Eight rows leave the place of row 10 empty, as the "empty" steps need.
        Fixture f(8);
        f.Clicks(clicks);
        QCOMPARE(f.Selected(), selected);
    }

    void keysMoveAndExtend_data()
    {
        // Each row starts from a click on row 2 of 30, so row 2 is selected, current and the
        // anchor before the first key.
        QTest::addColumn<QList<int>>("keys");  // key and modifiers, or-ed
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("current");
        const int shift = Qt::ShiftModifier;
        const int ctrl = Qt::ControlModifier;
        QTest::newRow("Down moves") << QList<int>{Qt::Key_Down} << QList<int>{3} << 3;
        QTest::newRow("Shift+Down twice extends to three rows")
            << QList<int>{shift | Qt::Key_Down, shift | Qt::Key_Down} << QList<int>{2, 3, 4} << 4;
        QTest::newRow("Shift+Up extends upwards") << QList<int>{shift | Qt::Key_Up} << QList<int>{1, 2} << 1;
        // The range is spanned anew from the anchor at each key: 2 to 3, 2 to 4, then back to 2 to
        // 3. Row 4 must be let go.
        QTest::newRow("Shift+Up after Shift+Down shrinks back")
            << QList<int>{shift | Qt::Key_Down, shift | Qt::Key_Down, shift | Qt::Key_Up} << QList<int>{2, 3}
            << 3;
        // Nothing is selected afterwards, yet row 2 stays the current one: the two are kept apart.
        QTest::newRow("Ctrl+Space toggles the current row")
            << QList<int>{ctrl | Qt::Key_Space} << QList<int>{} << 2;
        // Two steps take the current row from 2 to 4 while the selection stays at row 2; the space
        // then adds row 4, and row 3 is left out.
        QTest::newRow("Ctrl+Down moves without selecting; Ctrl+Space adds")
            << QList<int>{ctrl | Qt::Key_Down, ctrl | Qt::Key_Down, ctrl | Qt::Key_Space} << QList<int>{2, 4}
            << 4;
        QTest::newRow("End") << QList<int>{Qt::Key_End} << QList<int>{29} << 29;
        QTest::newRow("Shift+Home") << QList<int>{shift | Qt::Key_Home} << QList<int>{0, 1, 2} << 0;
        // Ten rows are in sight, so a page is 9: from 2 to 11.
        QTest::newRow("PageDown moves a page less a row")
            << QList<int>{Qt::Key_PageDown} << QList<int>{11} << 11;
        // Nine rows up from 2 would be −7; the move stops at 0 and the range runs from there to
        // the anchor.
        QTest::newRow("Shift+PageUp stops at the top")
            << QList<int>{shift | Qt::Key_PageUp} << QList<int>{0, 1, 2} << 0;
    }
    void keysMoveAndExtend()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QList<int>, selected);
        QFETCH(int, current);
        Fixture f(30);
        f.Clicks(QStringLiteral("click 2"));
        // Takes the or-ed value apart again: modifiers have bits of their own above the key codes,
        // so the mask parts them without loss.
        for (const int key : keys)
            QTest::keyClick(f.view, Qt::Key(key & ~Qt::KeyboardModifierMask),
                            Qt::KeyboardModifiers(key & Qt::KeyboardModifierMask));
        QCOMPARE(f.Selected(), selected);
        QCOMPARE(f.view->currentIndex().row(), current);
        // Matters for End above all: row 29 is far below the ten rows first shown, so the list
        // must have scrolled to it.
        QVERIFY(
            f.view->visualRect(f.view->currentIndex()).intersects(f.view->viewport()->rect()));  // in sight
    }

    void ctrlASelectsAllAndDeleteAsks()
    {
        Fixture f(6);
        QTest::keyClick(f.view, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(f.Selected(), (QList<int>{0, 1, 2, 3, 4, 5}));
        QSignalSpy deleted(f.view, &SkinListView::DeleteRequested);
        QTest::keyClick(f.view, Qt::Key_Delete);
        // One request for the whole selection of six rows, not one for each.
        QCOMPARE(deleted.count(), 1);
    }

    // Enter plays; the dialog must never see it, since it would close on it.
    void enterActivates_data()
    {
        QTest::addColumn<QString>("clicks");
        // Minus one means that no activation may be signalled.
        QTest::addColumn<int>("activated");
        QTest::newRow("the current row") << "click 2" << 2;
        QTest::newRow("the current row among others") << "click 2, ctrl 5" << 5;
        // Row 2 is toggled on and off again, so it is current but not selected, and 1 and 5
        // remain. Row 5 wins although it was clicked before row 1: the last one is meant by place
        // in the list, not by time.
        QTest::newRow("the last selected when the current is not") << "click 5, ctrl 1, ctrl 2, ctrl 2" << 5;
        // Row 2 is still current here, but being current is not enough to be played.
        QTest::newRow("nothing without a selection") << "click 2, ctrl 2" << -1;
    }
    void enterActivates()
    {
        QFETCH(QString, clicks);
        QFETCH(int, activated);
        Fixture f(8);
        f.Clicks(clicks);
        QSignalSpy spy(f.view, &SkinListView::ItemActivated);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // Key events are created as accepted; only after this does the check below show that the
        // list took the key. That holds for the row without a selection too, where nothing is
        // played.
        enter.ignore();
        QCoreApplication::sendEvent(f.view, &enter);
        QVERIFY(enter.isAccepted());
        QCOMPARE(spy.count(), activated < 0 ? 0 : 1);
        if (activated >= 0)
            QCOMPARE(spy.first().at(0).toInt(), activated);
    }

    void menuKeysAskForTheMenuAtTheCurrentRow()
    {
        Fixture f(8);
        f.Clicks(QStringLiteral("click 3, ctrl 6"));
        // The position travels with the request. A key has no pointer position, so the list has to
        // work out a point in the current row itself.
        QSignalSpy menu(f.view, &QWidget::customContextMenuRequested);
        QTest::keyClick(f.view, Qt::Key_Menu);
        QTest::keyClick(f.view, Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(menu.count(), 2);
        // Row 6 became current by the ctrl+click, though row 3 is selected as well. Both keys must
        // point into row 6.
        for (const QList<QVariant>& request : menu)
            QCOMPARE(f.view->indexAt(request.at(0).toPoint()).row(), 6);
        QSignalSpy doubled(f.view, &SkinListView::ItemDoubleClicked);
        QTest::mouseDClick(f.view->viewport(), Qt::LeftButton, {}, f.Row(4));
        // A double click below the two-digit row place, on empty space, is signalled too, with −1
        // for the row; whoever receives the signal must expect it.
        QTest::mouseDClick(f.view->viewport(), Qt::LeftButton, {}, f.Row(10));
        QCOMPARE(doubled.count(), 2);
        QCOMPARE(doubled.at(0).at(0).toInt(), 4);
        QCOMPARE(doubled.at(1).at(0).toInt(), -1);
    }

    void dropsKeepAudioAndFoldersInAnyCase()
    {
        Fixture f(0);
        // A real folder, since nothing in its name marks it as one to keep. The test creates none
        // of the files under /a, so those are judged by their names.
        QTemporaryDir folder(test::TestHome() + QStringLiteral("/dropXXXXXX"));
        QVERIFY(folder.isValid());
        QSignalSpy dropped(f.view, &SkinListView::FilesDropped);
        auto drop = [&](const QList<QUrl>& urls) {
            // The events hold only a pointer to the data. It may live on the stack because
            // sendEvent returns after the event has been handled.
            QMimeData data;
            data.setUrls(urls);
            // A drop reaches the widget that took the drag's entry.
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(f.view->viewport(), &enter);
            QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(f.view->viewport(), &event);
        };
        // Four of the six are to be kept, in the order given: the text file and the web address
        // fall out, the latter although it ends in .mp3.
        drop({QUrl::fromLocalFile("/a/A.MP3"), QUrl::fromLocalFile("/a/b.WAV"),
              QUrl::fromLocalFile("/a/c.FlAc"), QUrl::fromLocalFile("/a/notes.txt"),
              QUrl("https://example.org/d.mp3"), QUrl::fromLocalFile(folder.path())});
        QCOMPARE(dropped.count(), 1);
        QCOMPARE(dropped.first().at(0).toStringList(),
                 (QStringList{"/a/A.MP3", "/a/b.WAV", "/a/c.FlAc", folder.path()}));
        drop({QUrl::fromLocalFile("/a/notes.txt")});
        QCOMPARE(dropped.count(), 1);  // nothing told for nothing kept
    }

    void wheelAndSkinnedBarScroll()
    {
        Fixture f(30);
        QScrollBar* scroll = f.view->verticalScrollBar();
        QTRY_COMPARE(scroll->maximum(), 20);  // the view lays its rows out when it gets to it
        // Two notches move two rows, so one notch is one row.
        f.Wheel(-240);
        QCOMPARE(scroll->value(), 2);
        // With Ctrl or Shift held the wheel must leave the list where it is.
        f.Wheel(-120, Qt::ControlModifier);
        f.Wheel(-120, Qt::ShiftModifier);
        QCOMPARE(scroll->value(), 2);
        f.Wheel(120);
        QCOMPARE(scroll->value(), 1);

        SkinVerticalScrollBar* bar = f.view->ScrollBar();
        // A fixed size gives a track of 200 pixels from y 8, so a row's share with 30 rows is
        // about 6.67 pixels.
        bar->setGeometry(0, 0, 5, 216);
        const ThumbGeometry g = bar->Geometry();
        QVERIFY(g.hasThumb);
        QCOMPARE(g.thumb.top(), g.track.top() + int(g.step));  // the thumb shows the view's place
        // Dragging is measured from the point where the thumb was taken. Grabbing its middle shows
        // that the thumb does not jump to the pointer.
        const QPoint grip = g.thumb.center();
        QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, grip);
        QTest::mouseMove(bar, grip + QPoint(0, 1));  // less than a row's share of the track
        QCOMPARE(scroll->value(), 1);
        QTest::mouseMove(bar, grip + QPoint(0, int(g.step * 2.5)));
        // The pointer is int(6.67 × 2.5) = 16 pixels from the grip, which is two whole rows, and
        // the drag began at row 1: 1 + 2 = 3.
        QCOMPARE(scroll->value(), 3);
        QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, grip + QPoint(0, int(g.step * 2.5)));
        QCOMPARE(scroll->value(), 3);  // letting go of the thumb moves nothing
        // Below the thumb, so the list goes a page down, 3 + 9 = 12; the click at y 9 is above the
        // thumb and goes back to 3.
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(2, 210));
        QCOMPARE(scroll->value(), 12);  // a page: the rows shown less one
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(2, 9));
        QCOMPARE(scroll->value(), 3);
    }

    void headerFollowsTheModelAndResizesColumns()
    {
        Fixture f(3);
        SkinHeaderView* header = f.view->Header();
        QCOMPARE(header->ItemCount(), 3);
        QCOMPARE(header->Items()[1].text, QStringLiteral("Size"));
        QSignalSpy changed(header, &SkinHeaderView::HeaderItemChanged);
        // Press, move and release all go to the header at the same height, so only the horizontal
        // way counts.
        auto drag = [header](int from, int to) {
            QTest::mousePress(header, Qt::LeftButton, Qt::NoModifier, QPoint(from, 10));
            QTest::mouseMove(header, QPoint(to, 10));
            QTest::mouseRelease(header, Qt::LeftButton, Qt::NoModifier, QPoint(to, 10));
        };
        // The edge moves 25 pixels to the right: column 0 grows from 60 to 85 and column 1 now
        // starts at 85.
        drag(60, 85);  // column 0's right edge
        QCOMPARE(f.view->columnWidth(0), 85);
        QCOMPARE(f.view->columnViewportPosition(1), 85);
        QVERIFY(!changed.isEmpty());
        QCOMPARE(changed.last().at(0).toInt(), 0);
        // A drag may report more than one change, so the count is remembered rather than expected
        // to be a fixed number.
        const qsizetype reported = changed.count();
        // Column 0 is now 85 wide, so x 30 is far from both its edges and the drag must neither
        // resize nor report anything.
        drag(30, 5);  // inside a heading, not at an edge
        QCOMPARE(f.view->columnWidth(0), 85);
        QCOMPARE(changed.count(), reported);
        // Setting an item at index 3 makes the model grow from three columns to four, and the
        // header has to follow by itself.
        f.model.setHorizontalHeaderItem(3, new QStandardItem(QStringLiteral("Kind")));
        QCOMPARE(header->ItemCount(), 4);
        QCOMPARE(header->Items()[3].text, QStringLiteral("Kind"));
    }

    void marksHaveTheirGlyphsAndColours_data()
    {
        QTest::addColumn<int>("mark");
        QTest::addColumn<QString>("glyph");
        QTest::addColumn<QColor>("colour");
        // The expected colours come from the default look, so a new shade there needs no change
        // here. White for the unmarked states is written out.
        const ListLook look;
        QTest::newRow("none") << int(RowMark::None) << "" << QColor(Qt::white);
        QTest::newRow("queued") << int(RowMark::Queued) << "\u2026 " << look.dimmedText;
        QTest::newRow("converting: the bar shows it") << int(RowMark::Converting) << "" << QColor(Qt::white);
        QTest::newRow("converted") << int(RowMark::Converted) << "\u2713 " << QColor(Qt::white);
        QTest::newRow("failed") << int(RowMark::Failed) << "\u2717 " << look.problemText;
        QTest::newRow("skipped") << int(RowMark::Skipped) << "\u2013 " << look.dimmedText;
        QTest::newRow("stopped") << int(RowMark::Stopped) << "\u2013 " << look.dimmedText;
        QTest::newRow("playing") << int(RowMark::Playing) << "\u25B6 " << look.playingText;
        QTest::newRow("paused") << int(RowMark::Paused) << "\u2016 " << look.playingText;
        QTest::newRow("ended") << int(RowMark::Ended) << "\u25A0 " << look.playingText;
    }
    void marksHaveTheirGlyphsAndColours()
    {
        QFETCH(int, mark);
        QFETCH(QString, glyph);
        QFETCH(QColor, colour);
        // Braces, because with round brackets this would declare a function instead of an object.
        const QFontMetrics metrics{QFont()};
        // At 1000 pixels nothing is shortened, so the label is exactly the glyph with its space
        // and the name.
        QCOMPARE(RowLabelText(RowMark(mark), QStringLiteral("song.mp3"), metrics, 1000), glyph + "song.mp3");
        const ListLook look;
        // On the list's own dark fill every mark keeps its colour; on the light highlights it
        // goes darker.
        QCOMPARE(RowTextColour(look, RowMark(mark), look.background), colour);
        for (const QColor& highlight : {look.selected, look.current}) {
            const QColor shown = RowTextColour(look, RowMark(mark), highlight);
            // Checked for white as well as for the tinted marks: no colour may be passed on
            // unchanged to a highlight.
            QVERIFY(shown != colour);
            QVERIFY(shown.lightness() < colour.lightness());
        }
    }

    // Every state a row can be in reads at 4.5:1 at least: measured on the pixels the list draws,
    // the text's strongest pixel against the row's fill beside it.
    void everyRowStateHasContrast_data()
    {
        QTest::addColumn<int>("mark");
        QTest::addColumn<QString>("fill");
        const std::pair<const char*, RowMark> marks[] = {
            {"plain", RowMark::None},       {"queued", RowMark::Queued},   {"converting", RowMark::Converting},
            {"converted", RowMark::Converted}, {"failed", RowMark::Failed}, {"skipped", RowMark::Skipped},
            {"stopped", RowMark::Stopped},  {"playing", RowMark::Playing}, {"paused", RowMark::Paused},
            {"ended", RowMark::Ended}};
        // Ten marks on four fills give 40 rows. The fill's name is taken apart by the test: its
        // beginning tells whether the row is selected, its end whether it is in work, so a renamed
        // fill must keep both parts.
        for (const auto& [name, mark] : marks)
            for (const char* fill : {"list", "selected", "in work", "selected in work"})
                QTest::addRow("%s, %s", name, fill) << int(mark) << QString::fromLatin1(fill);
    }
    void everyRowStateHasContrast()
    {
        QFETCH(int, mark);
        QFETCH(QString, fill);
        Fixture f(1);
        // The list's own fill under it, as the skin gives it.
        QPalette palette = f.parent.palette();
        // Replaces the fixture's plain black, since contrast has to be measured against the colour
        // the rows really lie on.
        palette.setColor(QPalette::Window, ListLook().background);
        f.parent.setPalette(palette);
        f.model.item(0)->setData(mark, list_roles::Mark);
        f.model.item(0)->setText(QStringLiteral("WWW song.mp3"));
        if (fill.startsWith(QLatin1String("selected")))
            f.Clicks(QStringLiteral("click 0"));
        // Any progress from 0 up would do to put the row in work; 40 also draws a bar, which the
        // scan below stays clear of.
        if (fill.endsWith(QLatin1String("in work")))
            f.model.item(0)->setData(40, list_roles::Progress);
        const QImage image = f.view->grab().toImage();
        // Luminance and ratio as WCAG 2 defines them, computed here on their own.
        auto luminance = [](QColor c) {
            auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
        };
        auto ratio = [&](QColor a, QColor b) {
            // The lighter colour goes on top, so the order of the arguments does not matter: black
            // and white give 1.05 / 0.05 = 21, equal colours give 1.
            const double la = luminance(a), lb = luminance(b);
            return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
        };
        // Past the last column at 180, where no text is drawn, so this is the row's bare fill.
        const QColor background = f.Pixel(image, {195, f.Row(0).y()});
        // The lowest ratio there is, that of two equal colours; a row without visible text would
        // keep it and fail.
        double best = 1;
        // The text's pixels, above the progress bar at the row's foot.
        for (int y = 1; y < f.view->RowHeight() - 3; ++y)
            for (int x = 4; x < 120; ++x)  // clear of the focus ring
                best = std::max(best, ratio(f.Pixel(image, {x, y}), background));
        QVERIFY2(best >= 4.5, qPrintable(QStringLiteral("%1:1 on %2").arg(best, 0, 'f', 2).arg(background.name())));
    }

    void delegatePaintsRowsOnTheSkin()
    {
        Fixture f(3);
        f.Clicks(QStringLiteral("click 0"));
        // Puts row 1 in work at half way, while row 0 is selected and row 2 is left plain, so one
        // grab shows three kinds of row.
        f.model.item(1)->setData(50, list_roles::Progress);
        const QImage image = f.view->grab().toImage();
        // The offset of a row's last line of pixels, where the bar is drawn. Row() points 2 pixels
        // into a row, hence the − 2 wherever this is added.
        const int foot = f.view->RowHeight() - 1;
        const ListLook look;
        // The highlight spans the row beyond the last column (180 pixels of 200).
        QCOMPARE(f.Pixel(image, {195, f.Row(0).y()}), look.selected);
        QCOMPARE(f.Pixel(image, {195, f.Row(1).y()}), look.current);
        QCOMPARE(f.Pixel(image, {5, f.Row(1).y() - 2 + foot}), look.progressBar);  // the bar: half the row
        // Half of the 200 pixels is 100, so at x 195 the bar has ended and the fill shows again.
        QCOMPARE(f.Pixel(image, {195, f.Row(1).y() - 2 + foot}), look.current);
        // A plain row paints no fill of its own: the parent's black is seen through it.
        QCOMPARE(f.Pixel(image, {195, f.Row(2).y()}), QColor(Qt::black));
    }

    // A marked row's name is written in the mark's colour alone, not in white.
    void markedRowsAreDrawnInTheirColour_data()
    {
        QTest::addColumn<int>("mark");
        QTest::newRow("failed") << int(RowMark::Failed);
        QTest::newRow("playing") << int(RowMark::Playing);
        QTest::newRow("paused") << int(RowMark::Paused);
        QTest::newRow("ended") << int(RowMark::Ended);
    }
    void markedRowsAreDrawnInTheirColour()
    {
        QFETCH(int, mark);
        Fixture f(1);
        f.model.item(0)->setData(mark, list_roles::Mark);
        const QColor colour = RowTextColour(ListLook(), RowMark(mark), ListLook().background);
        // Text over black is the colour scaled down, so a pixel is told by which of red and
        // green leads, and by how much.
        auto tinted = [&colour](QColor c) {
            // Blending with black shrinks red and green alike, so the sign of their difference
            // survives at the letters' soft edges. Pixels that are dim, or nearly grey as white
            // text would be, are not counted.
            const int lead = c.red() - c.green();
            return std::max(c.red(), c.green()) > 150 && std::abs(lead) > 60 &&
                   (lead > 0) == (colour.red() > colour.green());
        };
        const QImage image = f.view->grab().toImage();
        int matching = 0;
        int white = 0;
        for (int y = 0; y < f.view->RowHeight(); ++y)
            for (int x = 0; x < 60; ++x) {
                const QColor c = f.Pixel(image, {x, y});
                matching += tinted(c) ? 1 : 0;
                white += c == QColor(Qt::white) ? 1 : 0;
            }
        QVERIFY(matching > 0);
        // Even one pure white pixel in the 60 of the name column would mean that the name was also
        // drawn in the plain colour.
        QCOMPARE(white, 0);
    }

    // Playing, paused and ended share a colour; their glyphs must still look apart on screen.
    void playerMarksLookApart()
    {
        const QList<RowMark> marks{RowMark::Playing, RowMark::Paused, RowMark::Ended};
        Fixture f(int(marks.size()));
        QList<QImage> cells;
        for (int row = 0; row < marks.size(); ++row) {
            // All rows get the same name, so only the glyph can make their pictures differ.
            f.model.item(row)->setText(QStringLiteral("song.mp3"));
            f.model.item(row)->setData(int(marks[row]), list_roles::Mark);
        }
        const QImage image = f.view->grab().toImage();
        // Cuts the 60 pixels of the name column out of each row; the size and time beside it
        // differ by row and would make the comparison pass for the wrong reason.
        for (int row = 0; row < marks.size(); ++row)
            cells << image.copy(QRect(f.view->viewport()->pos() + QPoint(0, row * f.view->RowHeight()),
                                      QSize(60, f.view->RowHeight())));
        QVERIFY(cells[0] != cells[1]);
        QVERIFY(cells[0] != cells[2]);
        QVERIFY(cells[1] != cells[2]);
    }

    void elidedNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("ending");
        QTest::newRow("fits") << "song.mp3" << 200 << "song.mp3";
        // Shortening at the end would lose the extension, so the cut has to fall inside the name.
        QTest::newRow("long name keeps its extension")
            << "A very long name of a recording made on a Sunday.wav" << 90 << ".wav";
        QTest::newRow("path keeps its name")
            << "/home/me/Music/Albums/Some Band/Some Album/song.mp3" << 120 << "/song.mp3";
        // Not even the file name fits in 60 pixels, so it is shortened too, and just the end of
        // the extension is asked for.
        QTest::newRow("path narrower than its name")
            << "/home/me/Music/A very long name of a recording.mp3" << 60 << "mp3";
    }
    void elidedNames()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, ending);
        QFont font;
        // A size in pixels, not points, keeps the widths free of the screen's resolution.
        font.setPixelSize(11);
        const QFontMetrics metrics(font);
        const QString shown = ElideFileText(text, metrics, width);
        QVERIFY2(shown.endsWith(ending), qPrintable(shown));
        QVERIFY(metrics.horizontalAdvance(shown) <= width);
        // Holds both ways: text that fits comes back untouched, and text that does not fit must
        // have been changed.
        QCOMPARE(shown == text, metrics.horizontalAdvance(text) <= width);
    }

    // The rows are highlighted only where the list's bitmap is opaque.
    void skinOutlineShapesTheRows()
    {
        Fixture f(3);
        const int rowHeight = f.view->RowHeight();
        // The bitmap covers the whole view, header included, so the first row begins at
        // kHeaderHeight in it.
        QImage skin(200, SkinListView::kHeaderHeight + 10 * rowHeight, QImage::Format_RGB32);
        skin.fill(qRgb(20, 20, 20));
        for (int y = SkinListView::kHeaderHeight; y < SkinListView::kHeaderHeight + rowHeight; ++y)
            for (int x = 190; x < 200; ++x)
                skin.setPixel(x, y, kTransparentColour);  // a notch in the first row's right end
        const QString path = test::TestHome() + QStringLiteral("/list_skin.bmp");
        QVERIFY(skin.save(path, "BMP"));
        f.view->InitSkin(true, path, nullptr);
        // The view takes the size of its bitmap.
        QCOMPARE(f.view->size(), skin.size());
        // The rows' region is in viewport coordinates: the notch drawn below the header is found
        // at the first row's own y. The mask checked at the end is in the view's coordinates and
        // needs the header's height added.
        const QRegion rows = f.view->Delegate()->Look().skin;
        QVERIFY(!rows.contains(QPoint(195, f.Row(0).y())));
        QVERIFY(rows.contains(QPoint(185, f.Row(0).y())));
        // The same x one row further down is opaque, so the notch has cut only the row it lies in.
        QVERIFY(rows.contains(QPoint(195, f.Row(1).y())));
        QVERIFY(!f.view->mask().contains(QPoint(195, SkinListView::kHeaderHeight + 2)));
    }

    // Where the skin rounds the list's top, nothing of the view shows: neither the header nor
    // what lies under it.
    void roundedTopCornersShowTheSkinOnly()
    {
        Fixture f(2);
        QImage skin(200, SkinListView::kHeaderHeight + 10 * f.view->RowHeight(), QImage::Format_RGB32);
        skin.fill(qRgb(20, 20, 20));
        // Three pixels are cut on the left and two on the right, so a mask that is mirrored or
        // takes one corner for both would be caught.
        for (const QPoint corner : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(199, 0), QPoint(198, 0)})
            skin.setPixel(corner, kTransparentColour);
        const QString path = test::TestHome() + QStringLiteral("/rounded_skin.bmp");
        QVERIFY(skin.save(path, "BMP"));
        f.view->InitSkin(true, path, nullptr);
        for (const QPoint corner : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(199, 0), QPoint(198, 0)})
            QVERIFY2(!f.view->mask().contains(corner), qPrintable(QStringLiteral("%1,%2").arg(corner.x()).arg(corner.y())));
        QVERIFY(f.view->mask().contains(QPoint(2, 0)));  // the header itself is there
        // The middle of the header must stay, or a mask that leaves out the whole header would
        // pass.
        QVERIFY(f.view->mask().contains(QPoint(100, SkinListView::kHeaderHeight / 2)));
    }

    void focusRingOnlyWithTheFocus()
    {
        Fixture f(2);
        f.Activate();
        f.view->clearFocus();                // the window hands its first control the focus
        const QPoint edge(0, f.Row(8).y());  // the list's left edge, below its rows
        // Looked at before the focus arrives, so that the same pixel turning into the ring's
        // colour and back can be due to the focus alone.
        QVERIFY(f.Pixel(f.view->grab().toImage(), edge) != kFocusRingColour);
        f.view->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(f.view->hasFocus());
        QCOMPARE(f.Pixel(f.view->grab().toImage(), edge), kFocusRingColour);
        f.view->clearFocus();
        QVERIFY(f.Pixel(f.view->grab().toImage(), edge) != kFocusRingColour);
    }

    void tabReachesAndLeavesTheList()
    {
        Fixture f(2);
        // Made after the fixture and so destroyed before it, which takes it out of the parent's
        // children; the parent would otherwise delete an object on the stack.
        QWidget next(&f.parent);
        next.setFocusPolicy(Qt::StrongFocus);
        next.show();
        f.Activate();
        f.view->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(f.view->hasFocus());
        // Tab has to leave the list for the next control, not move from cell to cell inside it.
        QTest::keyClick(f.view, Qt::Key_Tab);
        QVERIFY(next.hasFocus());
        // Shift+Tab reaches a widget as Backtab with Shift held, so it is sent in that form.
        QTest::keyClick(&next, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(f.view->hasFocus());
    }

    void tooltipsComeFromTheModel()
    {
        Fixture f(3);
        f.model.item(1)->setData(QStringLiteral("/music/1.mp3\n1 MB"), Qt::ToolTipRole);
        const QPoint at = f.Row(1);
        // Sent directly instead of resting the pointer, so the test need not wait for the tooltip
        // delay. It carries the same point in the viewport's and in the screen's coordinates.
        QHelpEvent help(QEvent::ToolTip, at, f.view->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(f.view->viewport(), &help);
        QTRY_VERIFY(!QToolTip::text().isEmpty());
        // Shown as the text it is: the model's text is never taken for markup.
        QTextDocument shown;
        // Reads the tooltip as markup, as the screen would. In HTML a bare newline is only a
        // space, so the two lines come back only if the break was written as markup.
        shown.setHtml(QToolTip::text());
        QCOMPARE(shown.toPlainText(), QStringLiteral("/music/1.mp3\n1 MB"));
        // The tooltip is shared by the whole program; left open, its text would still be there for
        // a later test.
        QToolTip::hideText();
    }

    void assistiveTechnologySeesRowsAndCells()
    {
        Fixture f(3);
        f.view->setAccessibleName(QStringLiteral("Input files"));
        // Asks as a screen reader's bridge does. The interface belongs to Qt and is not deleted
        // here.
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(f.view);
        QVERIFY(list);
        QCOMPARE(list->role(), QAccessible::Table);
        QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Input files"));
        QAccessibleTableInterface* table = list->tableInterface();
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(table->columnCount(), 3);
        QCOMPARE(table->cellAt(1, 0)->text(QAccessible::Name), QStringLiteral("item 1"));
        // Row first, then column: row 2 and column 1 hold "2 MB", and swapped indexes would give
        // "0:01" instead.
        QCOMPARE(table->cellAt(2, 1)->text(QAccessible::Name), QStringLiteral("2 MB"));
        QCOMPARE(table->cellAt(0, 0)->text(QAccessible::Description), QStringLiteral("waiting"));
    }
};

WENDRAKE_TEST(ListViewTest)
#include "list_view_test.moc"
