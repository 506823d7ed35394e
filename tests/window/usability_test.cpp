// What a first-time user sees and can do: rows in sight, names told apart, tooltips that say
// what a file is, disabled commands that look disabled, the Add dialog's filters and folder,
// the now-playing mark, keys, and boxes where a command could not start anything.
#include "core/settings/settings.h"
#include "ui/skin/skin_layout.h"
#include "ui/skin/skin_button.h"
#include "ui/skin/skin_header_view.h"
#include "ui/skin/skin_list_render.h"
#include "ui/skin/skin_list_view.h"
#include "ui/skin/skin_progress_bar.h"
#include "support/test_main.h"
#include "ui/main/input_list_model.h"
#include "ui/main/output_list_model.h"
#include "ui/main/file_player.h"
#include "window_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QTest>
#include <QToolTip>

using namespace test;

// Each test slot builds its own WindowFixture, so windows, lists and files start fresh, while
// stored settings outlast a fixture, which the folder test relies on. Qt Test runs a slot once per
// row of the function with the same name plus _data, and QFETCH reads that row's columns.
class UsabilityTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void finishedConversionsComeIntoView()
    {
        WindowFixture f;
        f.dialog->show();  // the rows in sight are those of the laid-out lists
        QVERIFY(QTest::qWaitForWindowExposed(f.dialog.get(), 30000));
        SkinListView* input = f.dialog->InputList();
        // Two more files than the output list can show, so it has to scroll. With 10 visible rows,
        // 12 files are added, and row 11 can be in sight only if the top row is above 0.
        const int count = f.dialog->OutputList()->VisibleRows() + 2;
        for (int i = 0; i < count; ++i)
            f.lists.AddFileEntry(f.WriteWav(QStringLiteral("s%1.wav").arg(i), 0.1));
        // Row positions and the scroll range settle only once the event loop has run, so checking
        // RowInView straight after adding could read a stale layout.
        WaitForLayout(input);
        QVERIFY(!RowInView(input, 0));  // the last added, not the first rows
        QVERIFY2(RowInView(input, count - 1), qPrintable(ViewState(input)));
        // The conversion is started with every input row selected, and the count check below
        // expects one output row for each of them.
        input->selectAll();
        f.conversions.OutputOptions().SetOutputOpt(kOutputToFolder);
        f.conversions.OutputOptions().SetOutputPath(f.Folder() + "/out");
        f.conversions.WavToMp3();
        QVERIFY(WaitForJob(*f.dialog));
        const SkinListView* output = f.dialog->OutputList();
        QCOMPARE(f.lists.OutputModel().rowCount(), count);
        WaitForLayout(output);
        // Fails if the list was merely tall enough to show everything, which would make the next
        // check prove nothing about scrolling.
        QVERIFY(TopRow(output) > 0);
        QVERIFY2(RowInView(output, count - 1), qPrintable(ViewState(output)));
    }

    // Both lists cut a long name so that the file name stays readable.
    void longPathsKeepTheirFileName()
    {
        WindowFixture f;
        const SkinListView* list = f.dialog->OutputList();
        const QFontMetrics metrics(list->font());
        ListLook look;
        look.columnWidths = {list->Header()->ItemWidth(0)};
        // Only the width of this rectangle is used below, so the row height of 12 has no effect on
        // the result.
        const QRect cell = FirstCellRect(QRect(0, 0, list->width(), 12), look, metrics);
        const QString path = "/home/someone/Music/A Rather Long Collection Name/Disc One/Track 07 - Song.mp3";
        const QString shown = ElideFileText(path, metrics, cell.width());
        QVERIFY2(shown.endsWith("/Track 07 - Song.mp3"), qPrintable(shown));
        QVERIFY2(shown.startsWith("/h"), qPrintable(shown));  // where the path begins
        // The ellipsis proves that the path was really cut. An uncut path would pass both the
        // start and the end check.
        QVERIFY(shown.contains(QChar(0x2026)));
        QVERIFY(metrics.horizontalAdvance(shown) <= cell.width());
    }

    // Measures a long size text in each list's own font against the drawn width of the second
    // column, so a change of font or column width that would clip it fails here.
    void largeSizesFitTheirColumn()
    {
        WindowFixture f;
        for (const SkinListView* list : {f.dialog->InputList(), f.dialog->OutputList()}) {
            const QFontMetrics metrics(list->font());
            // The column is placed at x 0 because only its width matters; the header supplies the
            // real width of column 1.
            const QRect cell =
                CellRect(QRect(0, 0, list->width(), 12), 0, list->Header()->ItemWidth(1), metrics);
            QVERIFY2(metrics.horizontalAdvance("999.99 MB") <= cell.width(),
                     qPrintable(QString::number(cell.width())));
        }
    }

    // The WAV rate follows from its format: 22050 Hz x 2 channels x 16 bits = 705600 bit/s, shown
    // as 705 kbit/s without rounding up. The MP3 row holds just the start of its line, as the test
    // checks the end separately and leaves the bit rate open.
    void tooltipsSayWhatAFileIs_data()
    {
        QTest::addColumn<bool>("mp3");
        QTest::addColumn<QString>("format");
        QTest::newRow("wav") << false << "WAV: 22050 Hz, 2 channels, 16 bits (Signed 16 bit PCM), 705 kbit/s";
        QTest::newRow("mp3") << true << "MP3: 44100 Hz, 2 channels (";
    }
    void tooltipsSayWhatAFileIs()
    {
        QFETCH(bool, mp3);
        QFETCH(QString, format);
        WindowFixture f;
        const QString path = mp3 ? f.WriteMp3("tip.mp3", 2.0) : f.WriteWav("tip.wav", 2.0);
        const int row = f.lists.AddFileEntry(path);
        // The tooltip is one text with a fact on each line, in a fixed order: path, size, time,
        // format. value(i) gives an empty string for a missing line, so a short tooltip fails a
        // comparison instead of stopping the program.
        const QStringList lines = RowData(f.lists.InputModel(), row, Qt::ToolTipRole).toString().split('\n');
        QCOMPARE(lines.value(0), path);
        // The size is formatted in the system locale, digit grouping included, so the expected
        // text has to be built the same way rather than written out.
        QCOMPARE(lines.value(1),
                 QStringLiteral("Size: %1 bytes").arg(QLocale::system().toString(QFileInfo(path).size())));
        QCOMPARE(lines.value(2), QStringLiteral("Time: 00:02"));
        QVERIFY2(lines.value(3).startsWith(format), qPrintable(lines.value(3)));
        if (mp3)
            QVERIFY(lines.value(3).endsWith(" kbit/s CBR"));
        QCOMPARE(lines.size(), 4);  // no batch has touched it: no status line
        // Every cell of the row tells the same.
        QCOMPARE(RowData(f.lists.InputModel(), row, Qt::ToolTipRole, 2).toString(), lines.join('\n'));
    }

    void disabledButtonsLookDisabled()
    {
        WindowFixture f;
        f.dialog->show();
        QApplication::setActiveWindow(f.dialog.get());  // tooltips show in the active window only
        f.dialog->EnableCommandButtons(false);
        for (int id :
             {skin_layout::kIdWavToMp3, skin_layout::kIdAdd, skin_layout::kIdPlay, skin_layout::kIdHelp}) {
            SkinButton* button = f.dialog->Button(id);
            QCOMPARE(button->State(), ButtonState::Disabled);
            const QImage disabled = button->Face(ButtonState::Disabled);
            // Checked before the comparison below, because a null image would also differ from the
            // normal face and let that check pass.
            QVERIFY(!disabled.isNull());
            QVERIFY(disabled != button->Face(ButtonState::Normal));
            // Compares what the widget paints with the disabled face, not just the state it
            // reports. Both images are brought to one format, since QImage treats images of
            // different formats as unequal even when their pixels look alike.
            QCOMPARE(button->grab().toImage().convertToFormat(QImage::Format_RGB32),
                     disabled.convertToFormat(QImage::Format_RGB32));
            // No tooltip for what cannot be done now.
            QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
            // sendEvent delivers the event before it returns, so the tooltip text can be read on
            // the next line without waiting.
            QCoreApplication::sendEvent(button, &help);
            QCOMPARE(QToolTip::text(), QString());
        }
        // An enabled one still explains itself.
        SkinButton* close = f.dialog->Button(skin_layout::kIdClose);
        // Also the control for the loop above: it shows that tooltips do appear in this setup, so
        // the empty texts there mean something.
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), close->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(close, &help);
        QCOMPARE(QToolTip::text(), close->toolTip());
        // QToolTip is shared by the whole application; a tip left up could be read by a later
        // check.
        QToolTip::hideText();
        QVERIFY(f.dialog->Button(skin_layout::kIdClose)->isEnabled());
    }

    // The combined filter comes first; a stored number keeps meaning the filter it meant.
    void addDialogFilters_data()
    {
        // The requested number counts the dialog's filters from 1, and 0 asks for none in
        // particular. Stored 1 (MP3) becomes 2 because the combined filter now stands first,
        // stored 3 (all kinds) becomes 1, and from 4 on both numbers agree.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("requested");
        QTest::newRow("nothing stored") << QString() << 0;
        QTest::newRow("0, the options sheet's") << "0" << 0;
        QTest::newRow("1, MP3") << "1" << 2;
        QTest::newRow("2, WAV") << "2" << 3;
        QTest::newRow("3, all kinds") << "3" << 1;
        QTest::newRow("4, FLAC") << "4" << 4;
        QTest::newRow("6, Ogg") << "6" << 6;
        QTest::newRow("7, CUE sheets") << "7" << 7;
    }
    void addDialogFilters()
    {
        QFETCH(QString, stored);
        QFETCH(int, requested);
        CreateSettingsKey();
        // Written before the fixture builds its window, so the value is in place whenever the
        // window reads it.
        QVERIFY(WriteSettingString("DefaultSelectExt", stored));
        WindowFixture f;
        // An empty list makes the fixture answer as a cancelled dialog. The request is still
        // recorded, so filters and preselection can be checked without adding a file.
        f.AnswerOpenFiles({});
        f.lists.AddFiles();
        QCOMPARE(
            f.LastRequest().filters,
            (QStringList{"Audio files (*.wav *.mp3 *.flac *.aif *.aiff *.aifc *.ogg *.oga *.opus *.cue *.WAV *.MP3 "
                         "*.FLAC *.AIF *.AIFF *.AIFC *.OGG *.OGA *.OPUS *.CUE)",
                         "MP3 Files (*.mp3 *.MP3)", "Wave Files (*.wav *.WAV)", "FLAC Files (*.flac *.FLAC)",
                         "AIFF Files (*.aif *.aiff *.aifc *.AIF *.AIFF *.AIFC)",
                         "Ogg Vorbis and Opus Files (*.ogg *.oga *.opus *.OGG *.OGA *.OPUS)",
                         "CUE Sheets (*.cue *.CUE)"}));
        QCOMPARE(f.LastRequestedFilter(), requested);

        // The way back of the mapping: choosing position 1 must store 3, the number that the data
        // row for all kinds turns into 1 again.
        f.AnswerOpenFiles({f.WriteWav("x.wav")}, 1);  // the combined filter is remembered too
        f.lists.AddFiles();
        // The fallback text keeps a failed read apart from a wrong number in the failure message.
        QCOMPARE(ReadSettingString("DefaultSelectExt").ValueOr("unread"), QStringLiteral("3"));
    }

    void addDialogRemembersItsFolderAndTakesTypedNames()
    {
        // Declared outside the block because it has to outlive the first fixture. That fixture
        // must be gone before the next is built, since its destructor clears the application-wide
        // open-files handler, which would by then belong to the second one.
        QString folder;
        {
            WindowFixture f;
            folder = f.Folder();
            const QString wav = f.WriteWav("Typed.WAV");
            QVERIFY(WriteBytes(folder + "/notes.txt", "text"));
            // The MP3 filter was shown, the names were typed: the WAV comes in, the text file not.
            f.AnswerOpenFiles({wav, folder + "/notes.txt"}, 2, folder);
            f.lists.AddFiles();
            QCOMPARE(EntryPaths(f.lists.InputModel()), QStringList{wav});
            QCOMPARE(
                f.messages->Texts(),
                QStringList{"Only audio files (WAV, MP3, FLAC, AIFF, Ogg, Opus) and CUE sheets can be added:\nnotes.txt"});
        }
        // This fixture has a new folder of its own, so the old one can reach the request only
        // through the stored settings.
        WindowFixture next;  // as after a restart
        next.AnswerOpenFiles({});
        next.lists.AddFiles();
        QCOMPARE(next.LastRequest().folder, folder);
    }

    void nowPlayingMarkFollowsNext()
    {
        WindowFixture f;
        const InputListModel& list = f.lists.InputModel();
        f.lists.AddFileEntry(f.WriteWav("one.wav", 2.0));
        f.lists.AddFileEntry(f.WriteWav("two.wav", 2.0));
        // Play starts from the selected row, so row 0 is selected first to give Next somewhere to
        // go.
        Select(f.dialog->InputList(), {0});
        f.players.Play();
        QVERIFY(ShowsPlaying(list, 0));
        QVERIFY(!ShowsPlaying(list, 1));
        f.players.Next();
        QVERIFY(!ShowsPlaying(list, 0));
        QVERIFY(ShowsPlaying(list, 1));
        f.players.Previous();
        QVERIFY(ShowsPlaying(list, 0));
        f.players.Stop();
        // ShowsPlaying also accepts paused and ended marks, so this demands that Stop clears the
        // mark altogether, not that it changes to another kind.
        QVERIFY(!ShowsPlaying(list, 0) && !ShowsPlaying(list, 1));
        QCOMPARE(f.dialog->PositionBar()->GetPos(), 0);
    }

    void keysActOnTheFocusedList()
    {
        WindowFixture f;
        f.dialog->show();
        SkinListView* list = f.dialog->InputList();
        for (const char* name : {"a.wav", "b.wav", "c.wav"})
            f.lists.AddFileEntry(f.WriteWav(name, 2.0));
        list->setFocus();

        // Selects all three rows first, so the plain click below also has to replace a selection,
        // not just make one.
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(SelectedRowList(list), (QList<int>{0, 1, 2}));

        // Viewport coordinates start below the header, so one row height plus 2 pixels lies just
        // inside the second row, index 1.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, list->RowHeight() + 2));
        QCOMPARE(SelectedRowList(list), QList<int>{1});
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(f.players.Player()->GetState(), FilePlayer::PlayerPlaying);
        QCOMPARE(f.players.Player()->GetFile(), f.lists.InputModel().PathAt(1));
        QVERIFY(f.dialog->isVisible());  // Enter plays; it does not end the program
        f.players.Stop();

        // Row 1 is still selected from the click, so Delete takes b.wav and leaves its neighbours.
        // Playback was stopped first, so the file is no longer in use.
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(Names(f.lists.InputModel()), (QStringList{"a.wav", "c.wav"}));
    }

    void commandsThatCannotStartAProgramSaySo_data()
    {
        // The texts are beginnings, compared with startsWith, so whatever follows them in the
        // message is left open.
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("text");
        QTest::newRow("help") << int(skin_layout::kIdHelp)
                              << "No web browser could be started to show the help page";
        QTest::newRow("web page") << int(skin_layout::kIdOverviewPage)
                                  << "No web browser could be started to open";
    }
    void commandsThatCannotStartAProgramSaySo()
    {
        QFETCH(int, id);
        QFETCH(QString, text);
        WindowFixture f;
        f.shell->SetOpens(false);
        f.dialog->OnCommand(id);
        // One message exactly: silence and a second box for the same failure are both wrong. The
        // check needs no waiting because the message is expected by the time OnCommand returns.
        QCOMPARE(f.messages->Texts().size(), 1);
        QVERIFY2(f.messages->Texts()[0].startsWith(text), qPrintable(f.messages->Texts()[0]));
    }

    void outputFolderThatCannotBeShownSaysSo()
    {
        WindowFixture f;
        const QString wav = f.WriteWav("shown.wav");
        // Put straight into the output model, so the test needs no conversion to have a row to
        // open.
        f.lists.OutputModel().Add(wav);
        Select(f.dialog->OutputList(), {0});
        f.shell->SetOpens(false);
        f.lists.OpenOutputFolder();
        QCOMPARE(f.messages->Texts(),
                 QStringList{"No file manager could be started to show the folder " + f.Folder() + "."});
    }
};

// The class has Q_OBJECT but is defined in a .cpp file, so the moc output has to be included after
// it; without that include its meta-object code would be missing at link time.
WENDRAKE_THREADED_TEST(UsabilityTest)
#include "usability_test.moc"
