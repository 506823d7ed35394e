/*
 * Drives a real main window offscreen and checks what its lists, message boxes, log and desktop
 * calls show after each command. A typical test builds a WindowFixture, writes small sound files
 * into the fixture's folder, acts through the list controller or the window, then reads the list
 * models and the recorders. Files dropped or opened as folders are read on another thread, so
 * those tests wait for the listing to end before they look. Table-driven tests take their rows
 * from the function of the same name ending in _data. A few tests need no window and call the text
 * helpers directly.
 */
#include "core/settings/settings.h"
#include "ui/skin/meter.h"
#include "ui/skin/skin_layout.h"
#include "ui/skin/skin_button.h"
#include "ui/skin/skin_list_view.h"
#include "ui/skin/skin_progress_bar.h"
#include "support/test_main.h"
#include "ui/main/file_entry.h"
#include "ui/main/input_list_model.h"
#include "ui/main/output_list_model.h"
#include "ui/main/qt_services.h"
#include "window_fixture.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWindow>

using namespace test;

namespace {

// Builds a complete WAV in memory: a 44-byte header, then one byte per frame. Because a frame is
// one byte, the frame count serves as the data size and the sample rate as the byte rate, and the
// playing time is simply frames / rate.
QByteArray WavOfLength(int rate, int64_t frames)
{
    // 8-bit mono keeps long files small.
    QByteArray out("RIFF");
    // WAV numbers are little-endian whatever the host, so the low byte goes out first: 4036
    // (0x0FC4) becomes C4 0F 00 00.
    auto le32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.append(char(v >> (8 * i)));
    };
    auto le16 = [&](uint16_t v) {
        out.append(char(v));
        out.append(char(v >> 8));
    };
    // The RIFF size leaves out its own 8 bytes: 44 header bytes less 8 is 36, plus the samples.
    le32(uint32_t(36 + frames));
    out.append("WAVEfmt ");
    // The 16 is the length of the format block that follows: PCM, one channel, sample rate, byte
    // rate, one byte per frame, 8 bits per sample. Order and widths are fixed by the format.
    le32(16);
    le16(1);
    le16(1);
    le32(uint32_t(rate));
    le32(uint32_t(rate));
    le16(1);
    le16(8);
    out.append("data");
    le32(uint32_t(frames));
    // Samples of 8 bits are unsigned in a WAV, so silence is the middle value 0x80, not 0.
    out.append(QByteArray(qsizetype(frames), char(0x80)));
    return out;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, and a failed check returns from
// its slot at once. The class lives in a .cpp file, so the moc include at the end is needed for
// Q_OBJECT to link.
class WindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windowTakesTheSkinsSizeAndLayout()
    {
        WindowFixture f;
        MainWindow& d = *f.dialog;
        QCOMPARE(d.size(), QSize(skin_layout::kWindowWidth, skin_layout::kWindowHeight));
        QVERIFY(d.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(d.windowTitle(), QStringLiteral("Wendrake"));
        QVERIFY(!d.mask().isEmpty());
        QVERIFY(!d.mask().contains(QPoint(0, 0)));  // the rounded corner is outside the window
        QCOMPARE(d.InputList()->geometry(), QRect(14, 47, 237, 127));
        QCOMPARE(d.OutputList()->geometry(), QRect(14, 260, 359, 127));
        QCOMPARE(d.Meter()->geometry(), QRect(445, 73, 162, 168));
        QCOMPARE(d.PositionBar()->geometry(), QRect(36, 394, 311, 16));

        // Grows by one rectangle per button, so a button is compared with the lists, the meter,
        // the position bar and the buttons placed before it; each pair is thus tested once.
        QList<QRect> taken = {d.InputList()->geometry(), d.OutputList()->geometry(), d.Meter()->geometry(),
                              d.PositionBar()->geometry()};
        for (const auto& place : skin_layout::kButtons) {
            const SkinButton* button = d.Button(place.id);
            QVERIFY(button);
            QCOMPARE(button->geometry(), QRect(place.x, place.y, place.width, place.height));
            for (const QRect& other : taken)
                QVERIFY2(!button->geometry().intersects(other), qPrintable(QString::number(place.id)));
            taken << button->geometry();
            QCOMPARE(button->toolTip(), QString::fromLatin1(place.tooltip));
        }
        QCOMPARE(Names(d.Lists().InputModel()), QStringList{});
        QCOMPARE(d.Lists().InputModel().columnCount(), 3);
        // Compares addresses: the views must show the controller's own models, since the other
        // tests change those models and expect the views to follow.
        QCOMPARE(d.InputList()->model(), &d.Lists().InputModel());
        QCOMPARE(d.OutputList()->model(), &d.Lists().OutputModel());
    }

    void addThroughTheDialog()
    {
        WindowFixture f;
        const QString wav = f.WriteWav("Song.WAV", 1.0);
        const QString mp3 = f.WriteMp3("Tune.mp3", 2.0);
        f.lists.AddFileEntry(f.WriteWav("earlier.wav"));
        // An earlier row is selected first, so that the selection check below also proves that
        // adding clears the old selection.
        Select(f.dialog->InputList(), {0});
        f.AnswerOpenFiles({wav, mp3}, 3);  // "Wave Files", which has always been stored as 2
        // The log's size is taken just before the command, so LogTail gives this command's lines
        // and not those from adding earlier.wav.
        const qsizetype log = f.LogSize();
        f.lists.AddFiles();
        const InputListModel& list = f.lists.InputModel();
        QCOMPARE(Names(list), (QStringList{"earlier.wav", "Song.WAV", "Tune.mp3"}));
        QCOMPARE(list.PathAt(1), wav);  // paths keep their case
        QCOMPARE(CellText(list, 1, 2), QStringLiteral("00:01"));
        QCOMPARE(CellText(list, 2, 2), QStringLiteral("00:02"));
        QCOMPARE(CellText(list, 1, 1), SizeText(wav));
        QCOMPARE(SelectedRowList(f.dialog->InputList()), QList<int>{2});  // only the last added
        const QByteArray lines = f.LogTail(log);
        // Only the start is compared; what the log says about the MP3 comes after it and is left
        // open. Log lines end in CR LF.
        QVERIFY(lines.startsWith("default index: 2\r\nFile is added: Song.WAV, " + wav.toUtf8() + "\r\n"));
        // The stored value is one less than the dialog's filter index: 3 is saved as 2, and the
        // next window adds the one back and asks for 3. "unread" would show up here if the setting
        // could not be read.
        QCOMPARE(ReadSettingString("DefaultSelectExt").ValueOr("unread"), QStringLiteral("2"));

        WindowFixture next;  // a new window opens the dialog with the remembered filter
        // An empty list of files makes the scripted dialog cancel, yet the request is still
        // recorded, so the filter can be checked without adding anything.
        next.AnswerOpenFiles({});
        const qsizetype before = next.LogSize();
        next.lists.AddFiles();
        QCOMPARE(next.LastRequestedFilter(), 3);
        QCOMPARE(next.LogTail(before), QByteArray("Add dialog canceled.\r\n"));
    }

    void duplicatesAreReportedOnce()
    {
        WindowFixture f;
        const QString a = f.WriteWav("a.wav");
        const QString b = f.WriteWav("b.wav");
        // The same path comes twice within one command, so the second is a duplicate of a row that
        // the command itself has just added. It is reported and skipped, and b.wav after it is
        // still added.
        f.AnswerOpenFiles({a, a, b});
        f.lists.AddFiles();
        QCOMPARE(Names(f.lists.InputModel()), (QStringList{"a.wav", "b.wav"}));
        QCOMPARE(f.messages->Texts(), QStringList{"The file " + a + " is already in the list."});
        QCOMPARE(f.messages->Messages()[0].caption, QStringLiteral("Wendrake"));
    }

    // An entry added below the visible rows is scrolled into view.
    void addedEntriesComeIntoView()
    {
        WindowFixture f;
        f.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.dialog.get(), 30000));
        const SkinListView* list = f.dialog->InputList();
        // Three rows more than fit, so the last one can be in sight only if the list has scrolled
        // and row 0 has left the top.
        const int count = list->VisibleRows() + 3;
        for (int i = 0; i < count; ++i)
            QVERIFY(f.lists.AddFileEntry(f.WriteWav(QStringLiteral("n%1.wav").arg(i), 0.1)) >= 0);
        // The scroll range covers the new rows only after the event loop has run; reading
        // positions before that would test the old layout.
        WaitForLayout(list);
        QVERIFY(TopRow(list) > 0);
        QVERIFY2(RowInView(list, count - 1), qPrintable(ViewState(list)));
    }

    void dropsOfMixedFiles()
    {
        WindowFixture f;
        const QString known = f.WriteWav("known.wav");
        f.lists.AddFileEntry(known);
        const QString one = f.WriteWav("One.WAV");
        const QString two = f.WriteMp3("two.mp3");
        Select(f.dialog->InputList(), {0});
        // Four cases in one drop: a new WAV, a file already listed, a .txt path that is never
        // created, and an MP3. The known file gives the single message, the text file is passed
        // over without one, and the drop goes on to the last file.
        Drop(f.dialog->InputList(), {one, known, f.Folder() + "/notes.txt", two});
        QTRY_VERIFY(!f.lists.ListingFolders());  // read on the listing's thread
        QCOMPARE(Names(f.lists.InputModel()), (QStringList{"known.wav", "One.WAV", "two.mp3"}));
        QCOMPARE(f.messages->Texts().size(), 1);
        QVERIFY2(f.messages->Texts()[0].contains(known), qPrintable(f.messages->Texts()[0]));
        // The selection moves from row 0 to the last row added: known.wav is 0, One.WAV 1 and
        // two.mp3 2.
        QCOMPARE(SelectedRowList(f.dialog->InputList()), QList<int>{2});
    }

    void unreadableFilesStillGetTheirEntry()
    {
        WindowFixture f;
        const QString empty = f.Folder() + "/x.mp3";
        QVERIFY(WriteBytes(empty, QByteArray()));
        const QString bogus = f.Folder() + "/y.wav";
        QVERIFY(WriteBytes(bogus, "not a wave file"));
        const qsizetype log = f.LogSize();
        // AddFileEntry returns the row of the new entry, so 0 and 1 show that neither file was
        // refused.
        QCOMPARE(f.lists.AddFileEntry(empty), 0);
        QCOMPARE(f.lists.AddFileEntry(bogus), 1);
        const InputListModel& list = f.lists.InputModel();
        // The two failures read differently: an MP3 without a frame shows dashes, a WAV that
        // cannot be parsed shows 0:00 with a single leading digit, unlike the 00:00 of a readable
        // short file.
        QCOMPARE(CellText(list, 0, 2), QStringLiteral("--:--"));
        QCOMPARE(CellText(list, 0, 1), QStringLiteral("0.00 MB"));
        QCOMPARE(list.PathAt(0), empty);
        QCOMPARE(CellText(list, 1, 2), QStringLiteral("0:00"));
        QVERIFY(f.LogTail(log).contains("No frame found."));
        QCOMPARE(f.messages->Messages().size(), 0);  // no box per file
    }

    // MP3s whose Lyrics3 end marker has no begin marker: the analysis passes the tag over and
    // estimates from the frames, and the window reports the tags once per command.
    void unreadableTagsAreReportedInOneBox_data()
    {
        // Nine rows in all: five routes with one broken file and four with three. "entry" has no
        // three-file row because AddFileEntry takes a single path.
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("count");
        for (const char* route : {"open files", "drop", "add dialog", "folder", "entry"})
            QTest::newRow(route) << QString::fromLatin1(route) << 1;
        for (const char* route : {"open files", "drop", "add dialog", "folder"})
            QTest::newRow(qPrintable(QStringLiteral("%1, three files").arg(route))) << QString::fromLatin1(route)
                                                                                   << 3;
    }
    void unreadableTagsAreReportedInOneBox()
    {
        QFETCH(QString, route);
        QFETCH(int, count);
        WindowFixture f;
        QByteArray frames;
        // A frame's length is 144 * 128000 / 44100 = 417.9, cut to 417: 4 header bytes and 413
        // zeros. The header needs its explicit length of 4, as its last byte is zero and would
        // otherwise end the string after three.
        for (int i = 0; i < 4; ++i)  // MPEG 1 Layer III, 128 kbit/s, 44100 Hz: 417 bytes each
            frames += QByteArray("\xFF\xFB\x90\x00", 4) + QByteArray(413, '\0');
        // The file ends in the end marker with 6000 bytes of filler before it, so a search
        // backwards for the begin marker finds none.
        const QByteArray broken = frames + QByteArray(6000, 'x') + "LYRICSEND";
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            paths << f.Folder() + QStringLiteral("/broken %1.mp3").arg(i);
            QVERIFY(WriteBytes(paths.last(), broken));
        }
        // A sound file among the broken ones shows that the command carries on to its end and that
        // only the broken files are named in the box.
        const QString good = f.WriteWav("good.wav");
        const QStringList given = paths + QStringList{good};
        if (route == "open files")
            f.lists.OpenFiles(given);
        else if (route == "drop")
            Drop(f.dialog->InputList(), given);
        else if (route == "add dialog") {
            f.AnswerOpenFiles(given);
            f.lists.AddFiles();
        } else if (route == "folder")
            f.lists.OpenFiles({f.Folder()});
        else
            f.lists.AddFileEntry(paths.first());
        // The checks below read rows and messages, which may still be missing while the listing's
        // thread is at work.
        QTRY_VERIFY(!f.lists.ListingFolders());  // folders are listed while the window goes on

        // Every entry is listed: only the tag is passed over, the time comes from the frames.
        for (const QString& path : paths) {
            const int row = f.lists.InputModel().RowOf(path);
            QVERIFY2(row >= 0, qPrintable(path));
            // Four frames last about 0.1 s. Even if all 7677 bytes were counted at 16000 bytes a
            // second, it would be under half a second, so the text is 00:00 and not the dashes of
            // an unreadable MP3.
            QCOMPARE(CellText(f.lists.InputModel(), row, 2), QStringLiteral("00:00"));
        }
        // One box per command, also for three files; a box per file would stop the user three
        // times.
        QCOMPARE(f.messages->Messages().size(), 1);
        const auto box = f.messages->Messages()[0];
        QCOMPARE(box.caption, QStringLiteral("MPAFile Error"));
        if (count == 1) {
            QCOMPARE(box.text, "'" + paths.first() + "'\nCorrupt Lyrics3 Tag");  // as the analysis says it
        } else {
            // With several files the reason follows the path on the same line, so each file takes
            // one line. The heading is taken off first, and the rest must name the files in the
            // order given, which for the folder route means in order of name.
            QStringList lines = box.text.split('\n');
            QCOMPARE(lines.takeFirst(), QStringLiteral("Tags that could not be read were passed over:"));
            QStringList expected;
            for (const QString& path : paths)
                expected << "'" + path + "' Corrupt Lyrics3 Tag";
            QCOMPARE(lines, expected);
        }
    }

    void wavTimeTexts_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<qint64>("frames");
        QTest::addColumn<QString>("text");
        // At 1000 frames a second the frame count is the time in milliseconds. 205500 is 3 min
        // 25.5 s and shows as 03:25, so fractions are dropped, not rounded; 75 minutes stay 75:00,
        // as there is no hours part.
        QTest::newRow("205,500 ms") << 1000 << qint64(205500) << QStringLiteral("03:25");
        QTest::newRow("75 minutes") << 1000 << qint64(75 * 60 * 1000) << QStringLiteral("75:00");
        QTest::newRow("under a second") << 8000 << qint64(4000) << QStringLiteral("00:00");
    }
    void wavTimeTexts()
    {
        QFETCH(int, rate);
        QFETCH(qint64, frames);
        QFETCH(QString, text);
        const QString path = TestHome() + "/length.wav";
        QVERIFY(WriteBytes(path, WavOfLength(rate, frames)));
        QCOMPARE(PlayingTimeText(path), text);
        // A missing file gives 0:00, which can be told from the 00:00 of the half-second file
        // above.
        QCOMPARE(PlayingTimeText(TestHome() + "/none.wav"), QStringLiteral("0:00"));
    }

    // An entry's time and details come from what the file holds, and a name that lies is said.
    void entriesAreReadByTheirContent_data()
    {
        // "name" carries the extension, "mp3" says what is really written under it, and "lie" is
        // the end of the expected remark, empty when name and content agree.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("mp3");
        QTest::addColumn<QString>("lie");
        QTest::newRow("a WAV named .mp3") << "wav.mp3" << false << "wav.mp3 is a WAV file";
        QTest::newRow("an MP3 named .wav") << "mp3.wav" << true << "mp3.wav is an MP3 file";
        QTest::newRow("a WAV named .wav") << "honest.wav" << false << QString();
    }
    void entriesAreReadByTheirContent()
    {
        QFETCH(QString, name);
        QFETCH(bool, mp3);
        QFETCH(QString, lie);
        const QString path = TestHome() + "/" + name;
        const Pcm tone = Tone(440, 44100, 2, 2.5);
        if (mp3)
            QVERIFY(EncodeToMp3(tone, path, PlainEncoderSettings()));
        else
            QVERIFY(WriteBytes(path, MakeWav(tone)));
        // The time must come out the same under the wrong extension, which it could not if the
        // reader were chosen by the name.
        QCOMPARE(TimeText(path), QStringLiteral("00:02"));
        QStringList details = EntryDetails(path).split('\n');
        // Three lines for an honest name, four with the remark. takeFirst runs only when the count
        // fits, and it removes the size line so that the remark, if there is one, is next.
        QVERIFY2(details.size() == (lie.isEmpty() ? 3 : 4) && details.takeFirst().startsWith("Size: "), qPrintable(details.join('|')));
        if (!lie.isEmpty())
            QCOMPARE(details.takeFirst(), TestHome() + "/" + lie);
        // The leading line break asks for the format to start a line of its own with another line
        // still before it, so it cannot be the first of the lines that remain.
        QVERIFY2(details.join('\n').contains(mp3 ? "\nMP3: 44100 Hz" : "\nWAV: 44100 Hz"), qPrintable(details.join('|')));
    }

    void doubleClickOpensTheFolder()
    {
        WindowFixture f;
        const QString mp3 = f.WriteMp3("done.mp3");
        // The row goes straight into the output model, so no conversion has to run to give the
        // list an entry.
        f.lists.OutputModel().Add(mp3);
        f.lists.OpenOutputFolder();
        QCOMPARE(f.shell->Opened(), QList<QUrl>{});  // nothing selected
        Select(f.dialog->OutputList(), {0});
        f.lists.OpenOutputFolder();
        // What opens is the folder that holds the file, not the file itself.
        QCOMPARE(f.shell->Opened(), QList<QUrl>{QUrl::fromLocalFile(f.Folder())});
        // The row stays listed and selected after its file is gone. The command then opens nothing
        // more, so the count stays at 1, and tells the user in a message instead.
        QFile::remove(mp3);
        f.lists.OpenOutputFolder();
        QCOMPARE(f.shell->Opened().size(), 1);
        QCOMPARE(f.messages->Messages().size(), 1);
    }

    void windowCommands()
    {
        WindowFixture f;
        f.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.dialog.get(), 30000));
        f.dialog->OnCommand(114);  // does nothing
        QVERIFY(f.dialog->isVisible());
        // The shell recorder keeps the addresses, so no browser starts: 108 leads to a web page,
        // 121 to the help file on disk.
        f.dialog->OnCommand(108);
        f.dialog->OnCommand(121);
        QCOMPARE(f.shell->Opened().size(), 2);
        QCOMPARE(f.shell->Opened()[0].scheme(), QStringLiteral("https"));
        QVERIFY(f.shell->Opened()[1].toLocalFile().endsWith("/help.html"));
        f.dialog->OnCommand(113);
        QVERIFY(f.dialog->windowState() & Qt::WindowMinimized);
        // Brings the window back from its minimised state first, so that the last step shows
        // command 112 closing a window in normal use.
        f.dialog->showNormal();
        f.dialog->OnCommand(112);
        QVERIFY(!f.dialog->isVisible());
    }

    // Escape, wherever the focus is, leaves the window and its list as they are; Ctrl+Q and a
    // close from outside (the window manager's Alt+F4) end the program.
    void keysThatCloseAndKeysThatDoNot_data()
    {
        // Keys and modifiers travel as plain ints and are cast back in the test. Key 0 stands for
        // no key press at all: that row closes the window from outside.
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Escape in the input list") << "input" << int(Qt::Key_Escape) << 0 << false;
        QTest::newRow("Escape in the output list") << "output" << int(Qt::Key_Escape) << 0 << false;
        QTest::newRow("Escape on a button") << "button" << int(Qt::Key_Escape) << 0 << false;
        QTest::newRow("Enter in the input list") << "input" << int(Qt::Key_Return) << 0 << false;
        QTest::newRow("Ctrl+Q in the input list") << "input" << int(Qt::Key_Q) << int(Qt::ControlModifier) << true;
        QTest::newRow("Ctrl+Q on a button") << "button" << int(Qt::Key_Q) << int(Qt::ControlModifier) << true;
        QTest::newRow("the window manager's close") << "input" << 0 << 0 << true;
    }
    void keysThatCloseAndKeysThatDoNot()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, closes);
        WindowFixture f;
        f.lists.AddFileEntry(f.WriteWav("kept.wav"));
        f.dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.dialog.get(), 30000));
        // A focus name other than "input" or "output" falls through to the options button, which
        // stands for buttons in general.
        QWidget* target = focus == "input"    ? static_cast<QWidget*>(f.dialog->InputList())
                          : focus == "output" ? static_cast<QWidget*>(f.dialog->OutputList())
                                              : f.dialog->Button(skin_layout::kIdOptions);
        target->setFocus(Qt::TabFocusReason);
        if (key)
            QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        else
            QVERIFY(f.dialog->windowHandle()->close());
        QCOMPARE(!f.dialog->isVisible(), closes);
        // The entry must survive too: a key that leaves the window open may not empty the list
        // either.
        QCOMPARE(f.lists.InputModel().rowCount(), 1);
        QCOMPARE(f.dialog->result(), int(QDialog::Rejected));  // never accepted by a key
    }

    // Enter on the stop-and-quit question (or any yes-or-no question) keeps the batch going.
    void questionDefaultsToNo()
    {
        ResumeQuestions();  // an earlier window's shutdown may have silenced them
        // Puts the real Qt boxes in place of the handler in force, because a recorder would show
        // no box and so have no default button to test.
        const auto previous = platform::InstallMessageBoxHandler(MakeQtMessageBox());
        bool noIsDefault = false;
        QString shown;
        // Has to be set up before ShowMessage, which blocks in the box's own event loop until the
        // simulated Return closes it. For the same reason the captured locals are still alive when
        // the lambda runs.
        WhenBoxShows([&](QMessageBox& box) {
            shown = box.text();
            noIsDefault = static_cast<QAbstractButton*>(box.defaultButton()) == box.button(QMessageBox::No);
            QTest::keyClick(&box, Qt::Key_Return);
        });
        const platform::MessageAnswer answer = platform::ShowMessage(
            QStringLiteral("A conversion is running. Stop it and quit?"), QStringLiteral("Wendrake"),
            platform::MessageButtons::YesNo);
        // Restored before the checks, since a failing one returns at once and would leave the real
        // boxes installed for the tests that follow.
        platform::InstallMessageBoxHandler(previous);
        QCOMPARE(shown, QStringLiteral("A conversion is running. Stop it and quit?"));
        QVERIFY(noIsDefault);
        QCOMPARE(int(answer), int(platform::MessageAnswer::No));
    }

    void commandButtonsAroundAJob()
    {
        WindowFixture f;
        f.dialog->EnableCommandButtons(false);
        for (const auto& place : skin_layout::kButtons) {
            // While a job runs, the user must still be able to close or minimise the window, so
            // these buttons are spared, and the inert one with them.
            const bool stays = place.id == skin_layout::kIdClose || place.id == skin_layout::kIdMinimize
                               || place.id == skin_layout::kIdInert;
            QCOMPARE(f.dialog->Button(place.id)->isEnabled(), stays);
        }
        // Being disabled is not enough: the button must also show its disabled face, which is a
        // state of its own.
        QCOMPARE(int(f.dialog->Button(skin_layout::kIdWavToMp3)->State()), int(ButtonState::Disabled));
        f.dialog->EnableCommandButtons(true);
        for (const auto& place : skin_layout::kButtons)
            QVERIFY(f.dialog->Button(place.id)->isEnabled());
    }
};

WENDRAKE_THREADED_TEST(WindowTest)
#include "window_test.moc"
