// What assistive technology learns of the main window and the options sheet through Qt's
// accessibility interfaces: a role and a name for every control, the gauge's and the position
// bar's values, names told apart, and the window as the program's own top-level window.
#include "core/settings/setting_values.h"
#include "core/settings/settings.h"
#include "ui/options/mp3_encode_page.h"
#include "ui/options/options_sheet.h"
#include "ui/skin/announcer.h"
#include "ui/skin/meter.h"
#include "ui/skin/plain_text.h"
#include "ui/skin/skin_layout.h"
#include "ui/skin/status_line.h"
#include "ui/skin/skin_button.h"
#include "ui/skin/skin_list_view.h"
#include "ui/skin/skin_progress_bar.h"
#include "ui/skin/skin_vertical_scrollbar.h"
#include "support/accessible_events.h"
#include "support/test_main.h"
#include "ui/tageditor/tag_editor_dialog.h"
#include "ui/main/input_list_model.h"
#include "ui/main/output_list_model.h"
#include "window_fixture.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QSet>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

using namespace test;

namespace {

// Gives null both when Qt has no interface for the object and when the one it has is no longer
// valid, so a test can check the result once with QVERIFY before using it. The interface stays
// owned by Qt's accessibility cache and is not deleted here.
QAccessibleInterface* Accessible(QObject* object)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    return iface && iface->isValid() ? iface : nullptr;
}

// An object without a usable interface yields an empty string, so a comparison with an expected
// name fails with both texts printed instead of dereferencing null.
QString Name(QObject* object)
{
    QAccessibleInterface* iface = Accessible(object);
    return iface ? iface->text(QAccessible::Name) : QString();
}

}  // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // With no assistive technology connected Qt can leave accessibility inactive, and code that
    // asks QAccessible::isActive() would then skip its work. Switching it on first makes the tests
    // independent of the desktop they run on.
    void initTestCase() { QAccessible::setActive(true); }

    // A row that changes state tells it through its cells' descriptions, the row's status in
    // words, which a reader on the table re-reads; its progress within a state tells nothing, and
    // a row that no batch touched tells nothing at all.
    void aRowsStateChangeIsTold_data()
    {
        QTest::addColumn<int>("currentColumn");
        QTest::addColumn<int>("cellsTelling");
        QTest::newRow("current cell first") << 0 << 1;
        QTest::newRow("current cell third") << 2 << 2;  // the first and the current
    }
    void aRowsStateChangeIsTold()
    {
        QFETCH(int, currentColumn);
        QFETCH(int, cellsTelling);
        WindowFixture f;
        f.lists.AddFileEntry(f.WriteWav(QStringLiteral("first.wav"), 3.0));
        f.lists.AddFileEntry(f.WriteWav(QStringLiteral("second.wav"), 3.0));
        f.conversions.OutputOptions().SetOutputOpt(kOutputToFolder);
        f.conversions.OutputOptions().SetOutputPath(f.Folder() + "/out");
        f.lists.SelectOnly(0);
        f.dialog->InputList()->setCurrentIndex(f.lists.InputModel().index(0, currentColumn));
        AccessibleEventRecorder recorder;
        f.conversions.WavToMp3();
        QVERIFY(WaitForJob(*f.dialog));
        QList<int> rows;
        QStringList firstColumn;
        for (const ToldEvent& event : recorder.Of(QAccessible::DescriptionChanged)) {
            if (event.row < 0)
                continue;
            rows.push_back(event.row);
            if (event.name == QStringLiteral("first.wav"))
                firstColumn.push_back(event.name);
        }
        QVERIFY2(!rows.contains(1), qPrintable(QString::number(rows.count(1))));
        // Queued, converting, converted: three changes, each told by the row's first cell (and
        // the current one), and no more however many chunks the conversion took.
        QCOMPARE(rows.count(0), 3 * cellsTelling);
        QCOMPARE(firstColumn.size(), 3);
        QAccessibleTableInterface* table = Accessible(f.dialog->InputList())->tableInterface();
        QVERIFY(table->cellAt(0, 0)->text(QAccessible::Description).startsWith("Converted to "));
    }

    // The player's state and its file are told with the position bar.
    void thePlayersStateAndFileAreTold()
    {
        WindowFixture f;
        f.lists.AddFileEntry(f.WriteWav(QStringLiteral("long.wav"), 30.0));
        SkinProgressBar* bar = f.dialog->PositionBar();
        AccessibleEventRecorder recorder;
        QCOMPARE(Accessible(bar)->text(QAccessible::Description), QStringLiteral("Stopped"));
        f.lists.SelectOnly(0);
        f.players.Play();
        QCOMPARE(Accessible(bar)->text(QAccessible::Description), QStringLiteral("Playing: long.wav"));
        f.players.Pause();
        QCOMPARE(Accessible(bar)->text(QAccessible::Description), QStringLiteral("Paused: long.wav"));
        f.players.Play();
        QCOMPARE(Accessible(bar)->text(QAccessible::Description), QStringLiteral("Playing: long.wav"));
        f.players.Stop();
        QCOMPARE(Accessible(bar)->text(QAccessible::Description), QStringLiteral("Stopped"));
        // Each change was told once, and the position timer's ticks between them told nothing.
        QCOMPARE(recorder.Of(QAccessible::DescriptionChanged, bar).size(), 4);
    }

    // A bit-rate slider is heard as a bit rate, not as its place among the rates.
    void theBitRateSlidersSpeakTheirUnit_data()
    {
        QTest::addColumn<bool>("maximum");
        QTest::newRow("bit rate") << false;
        QTest::newRow("maximum bit rate") << true;
    }
    void theBitRateSlidersSpeakTheirUnit()
    {
        QFETCH(bool, maximum);
        OptionsSheet sheet(QStringLiteral("Options"));
        EncoderSettings config = PlainEncoderSettings();
        config.bitRate = 128;
        config.maxBitRate = 128;
        config.vbr = 0;  // with VBR on, a maximum not above the bit rate would go up to 320
        sheet.SetEncoderSettings(config);
        sheet.show();
        sheet.Tabs()->setCurrentWidget(sheet.EncodePage());
        Mp3OptionsPage* page = sheet.EncodePage();
        QSlider* slider = maximum ? page->MaxBitRateSlider() : page->BitRateSlider();
        QAccessibleInterface* iface = Accessible(slider);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Slider);
        QAccessibleValueInterface* value = iface->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->currentValue().toInt(), 128);
        QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("128 kbit/s"));
        QCOMPARE(value->minimumValue().toInt(), 32);
        QCOMPARE(value->maximumValue().toInt(), 320);
        QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("kbit/s"));
        slider->setValue(slider->value() + 1);
        QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("160 kbit/s"));
        // A reader that sets a value sets the bit rate it names.
        value->setCurrentValue(192);
        QCOMPARE(PositionToBitRate(slider->value()), 192);
        QCOMPARE(value->currentValue().toInt(), 192);
        sheet.reject();
    }

    // The tag editor says whose tags it shows: its file label is named by the file.
    void theTagEditorsLabelIsNamedByItsFile()
    {
        WindowFixture f;
        const QString path = f.WriteMp3(QStringLiteral("Some Song.mp3"));
        TagEditorDialog editor(path, QStringLiteral("Wendrake"));
        QLabel* file = nullptr;
        for (QLabel* label : editor.findChildren<QLabel*>())
            if (label->text() == QStringLiteral("Some Song.mp3"))
                file = label;
        QVERIFY(file);
        QCOMPARE(Name(file), QStringLiteral("Some Song.mp3"));
    }

    // The end of a batch is told to a screen reader as a notification, and so is each failure
    // as it happens; the focus stays where it was.
    void theEndOfABatchIsAnnounced_data()
    {
        QTest::addColumn<bool>("broken");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("end");
        QTest::newRow("clean") << false << false << "2 converted to MP3";
        QTest::newRow("with a failure") << true << false << "1 converted to MP3, 1 failed";
        QTest::newRow("cancelled") << false << true << "Canceled: 0 converted to MP3";
    }
    void theEndOfABatchIsAnnounced()
    {
        QFETCH(bool, broken);
        QFETCH(bool, cancel);
        QFETCH(QString, end);
        WindowFixture f;
        f.lists.AddFileEntry(f.WriteWav(QStringLiteral("one.wav"), cancel ? 30.0 : 0.3));
        if (broken) {
            QFile bad(f.Folder() + "/bad.wav");
            QVERIFY(bad.open(QIODevice::WriteOnly));
            bad.write(QByteArray(4096, 'x'));
            bad.close();
            f.lists.AddFileEntry(bad.fileName());
        } else {
            f.lists.AddFileEntry(f.WriteWav(QStringLiteral("two.wav"), cancel ? 30.0 : 0.3));
        }
        f.conversions.OutputOptions().SetOutputOpt(kOutputToFolder);
        f.conversions.OutputOptions().SetOutputPath(f.Folder() + "/out");
        f.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.dialog.get()));
        f.dialog->InputList()->selectAll();
        f.dialog->InputList()->setFocus(Qt::OtherFocusReason);
        AccessibleEventRecorder recorder;
        f.conversions.WavToMp3();
        if (cancel)
            f.dialog->OnCommand(skin_layout::kIdWavToMp3);
        QVERIFY(WaitForJob(*f.dialog));

        SpeechAnnouncer* announcer = f.dialog->Announcer();
        QCOMPARE(announcer->Text(), end);
        QCOMPARE(announcer->Text(), f.dialog->StatusLine()->State().text);  // heard as it is shown
        QAccessibleInterface* told = Accessible(announcer->Latest());
        QVERIFY(told);
        QCOMPARE(told->role(), QAccessible::Notification);
        QCOMPARE(told->text(QAccessible::Name), end);
        QStringList expected;
        if (broken)
            expected << QStringLiteral("bad.wav could not be converted: ");
        expected << end;
        // Each message is a notification of its own, shown and sent as an alert as it is told,
        // and keeps its words after the next one (a reader reads them when it gets to it).
        QStringList shown, alerts;
        for (const ToldEvent& event : recorder.Of(QAccessible::ObjectShow))
            if (event.object && event.object->parent() == announcer)
                shown << Accessible(event.object)->text(QAccessible::Name);
        for (const ToldEvent& event : recorder.Of(QAccessible::Alert))
            if (event.object && event.object->parent() == announcer)
                alerts << Accessible(event.object)->text(QAccessible::Name);
        QCOMPARE(shown, alerts);
        QCOMPARE(shown.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i)
            QVERIFY2(shown[i].startsWith(expected[i]), qPrintable(shown[i]));
        // It takes neither room nor the focus.
        QCOMPARE(announcer->size(), QSize(0, 0));
        QCOMPARE(QApplication::focusWidget(), f.dialog->InputList());
    }

    // Wherever the keyboard is, exactly one object says it has the focus: in a list that is the
    // current row's cell, not the list as well.
    void exactlyOneObjectHasTheFocus()
    {
        WindowFixture f;
        f.lists.AddFileEntry(f.WriteWav(QStringLiteral("a.wav"), 0.2));
        f.lists.AddFileEntry(f.WriteWav(QStringLiteral("b.wav"), 0.2));
        f.dialog->show();
        QApplication::setActiveWindow(f.dialog.get());
        QVERIFY(QTest::qWaitForWindowActive(f.dialog.get()));
        f.dialog->InputList()->setFocus(Qt::OtherFocusReason);
        f.lists.SelectOnly(1);
        std::function<void(QAccessibleInterface*, QStringList&)> focused = [&](QAccessibleInterface* iface,
                                                                               QStringList& found) {
            if (iface->state().focused)
                found << iface->text(QAccessible::Name);
            for (int i = 0; i < iface->childCount(); ++i)
                if (QAccessibleInterface* child = iface->child(i))
                    focused(child, found);
        };
        QStringList inList;
        focused(Accessible(f.dialog.get()), inList);
        QCOMPARE(inList, QStringList{QStringLiteral("b.wav")});
        QVERIFY(Accessible(f.dialog->InputList())->state().focusable);
        QAccessibleInterface* list = Accessible(f.dialog->InputList());
        QCOMPARE(list->focusChild()->text(QAccessible::Name), QStringLiteral("b.wav"));
        // The table's cells and its children are the same objects to a reader.
        QCOMPARE(QAccessible::uniqueId(list->tableInterface()->cellAt(1, 0)),
                 QAccessible::uniqueId(list->focusChild()));
        QCOMPARE(list->indexOfChild(list->focusChild()),
                 list->indexOfChild(list->tableInterface()->cellAt(1, 0)));
        QVERIFY(list->indexOfChild(list->focusChild()) >= 0);
        // The other list's current row claims nothing while the keyboard is not there.
        f.lists.OutputModel().Add(f.WriteWav(QStringLiteral("out.wav"), 0.2));
        f.dialog->OutputList()->setCurrentIndex(f.lists.OutputModel().index(0, 0));
        f.dialog->InputList()->setFocus(Qt::OtherFocusReason);
        inList.clear();
        focused(Accessible(f.dialog.get()), inList);
        QCOMPARE(inList, QStringList{QStringLiteral("b.wav")});

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QStringList onButton;
        focused(Accessible(f.dialog.get()), onButton);
        QCOMPARE(onButton.join(","), QStringLiteral("Add files"));
    }

    // A name with a control code is told with the code made visible, as the window shows it.
    void namesAreToldAsTheyAreShown()
    {
        WindowFixture f;
        const QString name = QStringLiteral("<i>bell\u0007.wav");
        f.lists.AddFileEntry(f.WriteWav(name, 30.0));
        f.lists.SelectOnly(0);
        f.players.Play();
        const QString told = Accessible(f.dialog->PositionBar())->text(QAccessible::Description);
        QCOMPARE(told, QStringLiteral("Playing: ") + ShownText(name));
        QVERIFY(!told.contains(QChar(7)));
        QVERIFY(told.contains(QStringLiteral("<i>bell")));  // the name itself, not italics
        f.players.Stop();
    }

    // Messages told one right after another keep their own words; only the last few are kept.
    void eachMessageKeepsItsWords()
    {
        SpeechAnnouncer announcer;
        for (int i = 1; i <= SpeechAnnouncer::kKept + 2; ++i)
            announcer.Announce(QStringLiteral("message %1").arg(i));
        QStringList kept;
        for (QObject* child : announcer.children())
            if (QAccessibleInterface* iface = Accessible(child);
                iface && iface->role() == QAccessible::Notification)
                kept << iface->text(QAccessible::Name);
        QCOMPARE(kept.size(), SpeechAnnouncer::kKept);
        QCOMPARE(kept.first(), QStringLiteral("message 3"));
        QCOMPARE(kept.last(), QStringLiteral("message %1").arg(SpeechAnnouncer::kKept + 2));
        QCOMPARE(announcer.Text(), kept.last());
        announcer.Announce(QString());  // nothing to tell
        QCOMPARE(announcer.Text(), kept.last());
    }

    void buttonsAreNamedForTheirFunction_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tooltip");
        using namespace skin_layout;
        QTest::newRow("100") << int(kIdWavToMp3) << "Convert WAV to MP3"
                             << "Convert WAV to MP3";
        QTest::newRow("101") << int(kIdMp3ToWav) << "Convert MP3 to WAV"
                             << "Convert MP3 to WAV";
        QTest::newRow("102") << int(kIdPlay) << "Play"
                             << "Play";
        QTest::newRow("103") << int(kIdStop) << "Stop"
                             << "Stop";
        QTest::newRow("104") << int(kIdPause) << "Pause"
                             << "Pause";
        QTest::newRow("105") << int(kIdNext) << "Next"
                             << "Next";
        QTest::newRow("106") << int(kIdPrevious) << "Previous"
                             << "Previous";
        QTest::newRow("107") << int(kIdAdd) << "Add files"
                             << "Add";
        QTest::newRow("108") << int(kIdWebPageButton) << "Update"
                             << "Update";
        QTest::newRow("109") << int(kIdDelete) << "Remove"
                             << "Delete";
        QTest::newRow("110") << int(kIdOptions) << "Options"
                             << "Options";
        QTest::newRow("111") << int(kIdTagEditor) << "Tag editor"
                             << "Info";
        QTest::newRow("112") << int(kIdClose) << "Close"
                             << "Close";
        QTest::newRow("113") << int(kIdMinimize) << "Minimise"
                             << "Minimise";
        QTest::newRow("114") << int(kIdInert) << "Lamp"
                             << "Lamp";
        QTest::newRow("115") << int(kIdOverviewPage) << "Wendrake online"
                             << "Wendrake online";
        QTest::newRow("121") << int(kIdHelp) << "Help"
                             << "Help";
    }
    void buttonsAreNamedForTheirFunction()
    {
        QFETCH(int, id);
        QFETCH(QString, name);
        QFETCH(QString, tooltip);
        WindowFixture f;
        SkinButton* button = f.dialog->Button(id);
        QVERIFY(button);
        QAccessibleInterface* iface = Accessible(button);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QVERIFY(!iface->text(QAccessible::Description).isEmpty());
        QVERIFY(iface->text(QAccessible::Description) != name);  // it says more than the name
        QCOMPARE(button->toolTip(), tooltip);
    }

    // A screen reader walks the window's children: each has a role and a name of its own.
    void everyControlHasARoleAndADistinctName()
    {
        WindowFixture f;
        QAccessibleInterface* window = Accessible(f.dialog.get());
        QVERIFY(window);
        // The buttons, both lists with their scroll bars, the gauge, the position bar, the
        // announcements and the status line.
        QCOMPARE(window->childCount(), int(skin_layout::kButtons.size()) + 8);
        QSet<QString> names;
        for (int i = 0; i < window->childCount(); ++i) {
            QAccessibleInterface* child = window->child(i);
            QVERIFY(child);
            const QString name = child->text(QAccessible::Name);
            QVERIFY2(child->role() != QAccessible::NoRole, qPrintable(name));
            QVERIFY2(!name.isEmpty(), qPrintable(QString::number(i)));
            QVERIFY2(!names.contains(name), qPrintable(name));
            names.insert(name);
        }
        QCOMPARE(Name(f.dialog->InputList()), QStringLiteral("Files to convert"));
        QCOMPARE(Name(f.dialog->OutputList()), QStringLiteral("Converted files"));
        QCOMPARE(Name(f.dialog->InputList()->ScrollBar()), QStringLiteral("Files to convert scroll bar"));
    }

    // A list is a table whose rows are its files, with the texts a sighted user reads and the
    // status a batch gave them.
    void theListsRowsAreItsChildren()
    {
        WindowFixture f;
        const QString first = f.WriteWav(QStringLiteral("first.wav"), 1.0);
        const QString second = f.WriteWav(QStringLiteral("second.wav"), 1.0);
        QCOMPARE(f.lists.AddFileEntry(first), 0);
        QCOMPARE(f.lists.AddFileEntry(second), 1);
        QAccessibleInterface* list = Accessible(f.dialog->InputList());
        QVERIFY(list);
        QCOMPARE(list->role(), QAccessible::Table);
        QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Files to convert"));
        QAccessibleTableInterface* table = list->tableInterface();
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->columnCount(), 3);
        QCOMPARE(table->columnDescription(0), QStringLiteral("File Name"));
        const InputListModel& model = f.lists.InputModel();
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 3; ++column) {
                QAccessibleInterface* cell = table->cellAt(row, column);
                QVERIFY(cell);
                QCOMPARE(cell->text(QAccessible::Name), model.index(row, column).data().toString());
            }
        QCOMPARE(table->cellAt(1, 0)->text(QAccessible::Name), QStringLiteral("second.wav"));
        QCOMPARE(table->cellAt(0, 1)->text(QAccessible::Name), model.index(0, 1).data().toString());
        QVERIFY(!model.index(0, 2).data().toString().isEmpty());  // its playing time

        // A converted file says so.
        f.conversions.OutputOptions().SetOutputOpt(kOutputToFolder);
        f.conversions.OutputOptions().SetOutputPath(f.Folder() + "/out");
        f.lists.SelectOnly(0);
        f.conversions.WavToMp3();
        QVERIFY(WaitForJob(*f.dialog));
        QVERIFY2(table->cellAt(0, 0)->text(QAccessible::Description).startsWith("Converted to "),
                 qPrintable(table->cellAt(0, 0)->text(QAccessible::Description)));
        QVERIFY(table->cellAt(1, 0)->text(QAccessible::Description).isEmpty());
    }

    // Tab and Shift+Tab walk the window as it reads, top to bottom and left to right, the lists
    // included: the arc of buttons beside the input list from the top (the gear and the update
    // button among them, not after the player), the badge beside the output list before the
    // player below it, the window's own buttons last; the lamp, which does nothing, is passed by.
    void tabFollowsTheLayout()
    {
        WindowFixture f;
        f.dialog->show();
        QApplication::setActiveWindow(f.dialog.get());
        QVERIFY(QTest::qWaitForWindowActive(f.dialog.get()));
        using namespace skin_layout;
        QList<QWidget*> expected{f.dialog->InputList()};
        for (const int id : {kIdAdd, kIdOptions, kIdTagEditor, kIdDelete, kIdWebPageButton, kIdMp3ToWav, kIdWavToMp3})
            expected << f.dialog->Button(id);
        expected << f.dialog->OutputList();
        for (const int id : {kIdOverviewPage, kIdStop, kIdPrevious, kIdPlay, kIdNext, kIdPause, kIdHelp,
                             kIdMinimize, kIdClose})
            expected << f.dialog->Button(id);
        // The arc is walked downwards, and the player left to right, as they stand.
        for (const auto& run : {QList<int>{kIdAdd, kIdOptions, kIdTagEditor, kIdDelete, kIdWebPageButton},
                                QList<int>{kIdStop, kIdPrevious, kIdPlay, kIdNext, kIdPause}})
            for (qsizetype i = 1; i < run.size(); ++i) {
                const QRect before = f.dialog->Button(run[i - 1])->geometry();
                const QRect after = f.dialog->Button(run[i])->geometry();
                QVERIFY(run.first() == kIdAdd ? before.top() < after.top() : before.left() < after.left());
            }
        f.dialog->InputList()->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), f.dialog->InputList());
        for (qsizetype i = 1; i <= expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* wanted = expected[i % expected.size()];
            QVERIFY2(QApplication::focusWidget() == wanted,
                     qPrintable(QStringLiteral("step %1: %2 instead of %3")
                                    .arg(i)
                                    .arg(Name(QApplication::focusWidget()), Name(wanted))));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), expected.last());
        QCOMPARE(f.dialog->Button(kIdInert)->focusPolicy(), Qt::NoFocus);
    }

    // The program's window, not a modal dialog in front of one, even while its loop runs modally.
    void theWindowIsATopLevelWindow()
    {
        WindowFixture f;
        // The modality is set directly because exec() would start a loop of its own and not return
        // to the checks below.
        f.dialog->setWindowModality(Qt::ApplicationModal);  // as its exec() makes it
        QAccessibleInterface* window = Accessible(f.dialog.get());
        QVERIFY(window);
        QCOMPARE(window->role(), QAccessible::Window);
        // The window is modal for Qt at this point, yet its accessible state must not say so; the
        // role checked above is likewise Window and not Dialog.
        QVERIFY(!window->state().modal);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Wendrake"));
        QCOMPARE(window->parent()->role(), QAccessible::Application);
    }

    // The rows cover both ends of the range and a value between them.
    void theGaugeIsAProgressIndicatorWithItsValue_data()
    {
        QTest::addColumn<double>("value");
        QTest::newRow("empty") << 0.0;
        QTest::newRow("partway") << 42.0;
        QTest::newRow("full") << 100.0;
    }
    void theGaugeIsAProgressIndicatorWithItsValue()
    {
        QFETCH(double, value);
        WindowFixture f;
        // The value is set on the widget and read back through the accessible interface, so the
        // test covers the path from one to the other.
        f.dialog->Meter()->SetValue(value);
        QAccessibleInterface* gauge = Accessible(f.dialog->Meter());
        QVERIFY(gauge);
        QCOMPARE(gauge->role(), QAccessible::ProgressBar);
        QCOMPARE(gauge->text(QAccessible::Name), QStringLiteral("Conversion progress"));
        QAccessibleValueInterface* shown = gauge->valueInterface();
        QVERIFY(shown);
        QCOMPARE(shown->currentValue().toDouble(), value);
        QCOMPARE(shown->minimumValue().toDouble(), 0.0);
        QCOMPARE(shown->maximumValue().toDouble(), 100.0);
        // The text form is the bare number: QString::number(42.0) gives "42", with no decimals and
        // no percent sign.
        QCOMPARE(gauge->text(QAccessible::Value), QString::number(value));
    }

    void thePositionBarIsASliderWithItsValue_data()
    {
        QTest::addColumn<int>("position");
        QTest::newRow("start") << 0;
        QTest::newRow("partway") << 37;
        // The last row is 99, one below the maximum of 100 that the interface reports.
        QTest::newRow("last") << 99;
    }
    void thePositionBarIsASliderWithItsValue()
    {
        QFETCH(int, position);
        WindowFixture f;
        f.dialog->PositionBar()->SetPos(position);
        QAccessibleInterface* bar = Accessible(f.dialog->PositionBar());
        QVERIFY(bar);
        QCOMPARE(bar->role(), QAccessible::Slider);
        QCOMPARE(bar->text(QAccessible::Name), QStringLiteral("Play position"));
        QAccessibleValueInterface* shown = bar->valueInterface();
        QVERIFY(shown);
        QCOMPARE(shown->currentValue().toInt(), position);
        QCOMPARE(shown->minimumValue().toInt(), 0);
        QCOMPARE(shown->maximumValue().toInt(), 100);
    }

    // While its batch runs a conversion button is that batch's Cancel, and is named so.
    void theCancelButtonIsNamedForWhatItDoes()
    {
        WindowFixture f;
        f.lists.AddFileEntry(f.WriteWav(QStringLiteral("long.wav"), 30.0));
        f.dialog->InputList()->selectAll();
        f.conversions.OutputOptions().SetOutputOpt(kOutputToFolder);
        f.conversions.OutputOptions().SetOutputPath(f.Folder() + "/out");
        SkinButton* start = f.dialog->Button(skin_layout::kIdWavToMp3);
        f.conversions.WavToMp3();
        QVERIFY(f.conversions.Running());
        QCOMPARE(Name(start), QStringLiteral("Cancel conversion"));
        QCOMPARE(start->toolTip(), QStringLiteral("Cancel conversion"));
        f.dialog->OnCommand(skin_layout::kIdWavToMp3);
        QVERIFY(WaitForJob(*f.dialog));
        QCOMPARE(Name(start), QStringLiteral("Convert WAV to MP3"));
        QCOMPARE(start->toolTip(), QStringLiteral("Convert WAV to MP3"));
    }

    // The encoder page's sliders and their value labels are told apart, even when two labels
    // show the same text.
    void theOptionsSheetsNamesAreDistinct()
    {
        OptionsSheet sheet(QStringLiteral("Options"));
        EncoderSettings config = PlainEncoderSettings();
        config.bitRate = 128;
        config.maxBitRate = 128;
        config.vbr = 0;  // with VBR on, a maximum not above the bit rate would go up to 320
        config.vbrQuality = 4;
        sheet.SetEncoderSettings(config);
        sheet.show();
        sheet.Tabs()->setCurrentWidget(sheet.EncodePage());
        Mp3OptionsPage* page = sheet.EncodePage();
        QVERIFY(page->Initialised());
        QCOMPARE(page->BitRateLabel()->text(), page->MaxBitRateLabel()->text());

        const QList<QObject*> named = {page->BitRateSlider(), page->MaxBitRateSlider(), page->QualitySlider(),
                                       page->BitRateLabel(),  page->MaxBitRateLabel(),  page->QualityLabel()};
        QSet<QString> names;
        for (QObject* control : named) {
            QAccessibleInterface* iface = Accessible(control);
            QVERIFY(iface);
            QVERIFY(iface->role() != QAccessible::NoRole);
            const QString name = iface->text(QAccessible::Name);
            QVERIFY2(!name.isEmpty(), qPrintable(control->objectName()));
            QVERIFY2(!names.contains(name), qPrintable(name));
            names.insert(name);
        }
        QCOMPARE(Name(page->BitRateSlider()), QStringLiteral("Bit rate"));
        QCOMPARE(Name(page->MaxBitRateSlider()), QStringLiteral("Maximum bit rate"));
        QCOMPARE(Name(page->QualitySlider()), QStringLiteral("VBR quality"));
        QCOMPARE(Name(page->BitRateLabel()), QStringLiteral("Bit rate: 128 KBits"));
        QCOMPARE(Name(page->QualityLabel()), QStringLiteral("VBR quality: 4"));

        // A moved slider's label is named with its new value.
        page->QualitySlider()->setValue(7);
        QCOMPARE(Name(page->QualityLabel()), QStringLiteral("VBR quality: 7"));
        sheet.reject();
    }
};

// The .moc file is included after this because a class with Q_OBJECT is defined in a .cpp file,
// and its meta-object code needs the full definition.
WENDRAKE_TEST(AccessibilityTest)
#include "accessibility_test.moc"
