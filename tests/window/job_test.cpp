#include "core/batch/batch_model.h"
#include "core/convert/transcoder.h"
#include "core/io/log.h"
#include "ui/skin/list_roles.h"
#include "ui/skin/meter.h"
#include "ui/skin/skin_layout.h"
#include "ui/skin/status_line.h"
#include "ui/skin/skin_button.h"
#include "ui/skin/skin_list_view.h"
#include "support/test_main.h"
#include "ui/main/input_list_model.h"
#include "ui/main/output_list_model.h"
#include "ui/main/file_player.h"
#include "window_fixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QThread>

using namespace test;

namespace {

void UseOutputFolder(MainWindow& dialog, const QString& folder)
{
    dialog.Conversions().OutputOptions().SetOutputOpt(kOutputToFolder);
    dialog.Conversions().OutputOptions().SetOutputPath(folder);
}

// The row's status in words, as assistive technology reads it.
QString StatusOf(const FileTableModel& model, int row)
{
    return RowData(model, row, Qt::AccessibleDescriptionRole).toString();
}

QString ToolTipOf(const FileTableModel& model, int row)
{
    return RowData(model, row, Qt::ToolTipRole).toString();
}

// A source that fails at once: a .wav of no bytes.
QString WriteEmptyWav(WindowFixture& f, const QString& name)
{
    const QString path = f.Folder() + "/" + name;
    return WriteBytes(path, QByteArray()) ? path : QString();
}

// The reason the last batch gave for a source's failure; empty when it did not fail.
QString FailureReason(const MainWindow& dialog, const QString& source)
{
    for (const FailedRun& failure : dialog.Lists().Batch().Failures())
        if (failure.source == source)
            return failure.reason;
    return {};
}

}  // namespace

class JobTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void wavFilesToAnOutputFolder()
    {
        WindowFixture f;
        f.lists.AddFileEntry(f.WriteWav("First.WAV", 1.2));
        f.lists.AddFileEntry(f.WriteWav("second.wav", 0.4));
        f.dialog->InputList()->selectAll();
        const QString out = f.Folder() + "/out";
        UseOutputFolder(*f.dialog, out);  // created by the job: one level
        f.conversions.WavToMp3();
        QVERIFY(f.dialog->Button(skin_layout::kIdWavToMp3)->isEnabled());  // as Cancel
        QVERIFY(!f.dialog->Button(skin_layout::kIdMp3ToWav)->isEnabled());
        QVERIFY(f.dialog->Button(skin_layout::kIdClose)->isEnabled());
        QVERIFY(WaitForJob(*f.dialog));
        QVERIFY(f.dialog->Button(skin_layout::kIdWavToMp3)->isEnabled());

        const OutputListModel& list = f.lists.OutputModel();
        QCOMPARE(list.rowCount(), 2);  // in the order the files finished
        const int first = list.RowOf(out + "/First.mp3");
        QVERIFY(first >= 0);
        QCOMPARE(CellText(list, first, 0), out + "/First.mp3");
        QCOMPARE(CellText(list, 1 - first, 0), out + "/second.mp3");
        QCOMPARE(list.PathAt(1 - first), out + "/second.mp3");
        QVERIFY(CellText(list, first, 1).endsWith(" MB"));
        QVERIFY(CellText(list, first, 1) != QStringLiteral("0.00 MB"));
        QCOMPARE(CellText(list, first, 2), QStringLiteral("00:01"));
        QCOMPARE(f.dialog->Meter()->Value(), 0.0);
        QCOMPARE(ConvertingRows(f.lists.InputModel()), QList<int>{});
        QCOMPARE(f.shell->Beeps(), 1);
        QCOMPARE(f.shell->Opened(), QList<QUrl>{QUrl::fromLocalFile(out)});
        QCOMPARE(DecodeMp3(out + "/First.mp3").rate, 22050);
    }

    // Without a file manager, the output folder opened after a batch or by Show is not silently
    // left unshown: the user is told in a box, and the log has it.
    void outputFolderWithoutAFileManagerIsSaid_data()
    {
        QTest::addColumn<bool>("openAfterBatch");
        QTest::newRow("opened when the batch ends") << true;
        QTest::newRow("Show on the status line") << false;
    }
    void outputFolderWithoutAFileManagerIsSaid()
    {
        QFETCH(bool, openAfterBatch);
        WindowFixture f;
        f.lists.AddFileEntry(f.WriteWav("shown.wav", 0.3));
        f.dialog->InputList()->selectAll();
        const QString out = f.Folder() + "/shown";
        UseOutputFolder(*f.dialog, out);
        f.conversions.OutputOptions().SetOutputOpen(openAfterBatch ? 1 : 0);
        f.shell->SetOpens(false);
        const qsizetype log = f.LogSize();
        f.conversions.WavToMp3();
        QVERIFY(WaitForJob(*f.dialog));
        if (!openAfterBatch) {
            QCOMPARE(f.messages->Texts(), QStringList{});
            f.dialog->StatusLine()->Action()->click();
        }
        const QString said = "No file manager could be started to show the folder " + out + ".";
        QCOMPARE(f.messages->Texts(), QStringList{said});
        QVERIFY2(f.LogTail(log).contains(said.toUtf8()), f.LogTail(log).constData());
    }

    void mp3FilesBesideTheirSources()
    {
        WindowFixture f;
        const QString mp3 = f.WriteMp3("Tune.MP3", 1.0);
        f.lists.AddFileEntry(mp3);
        f.dialog->InputList()->selectAll();
        f.conversions.OutputOptions().SetOutputOpt(kOutputBesideSource);
        const qsizetype log = f.LogSize();
        f.conversions.Mp3ToWav();
        QVERIFY(WaitForJob(*f.dialog));
        const QString target = f.Folder() + "/Tune.wav";
        QVERIFY(QFile::exists(target));
        QCOMPARE(CellText(f.lists.OutputModel(), 0, 0), target);
        QCOMPARE(CellText(f.lists.OutputModel(), 0, 2), QStringLiteral("00:01"));
        const QByteArray lines = f.LogTail(log);
        QVERIFY(lines.contains("Path finding file name " + mp3.toUtf8() + "\r\n"));
        QVERIFY(lines.contains("Getting target file name Tune.MP3\r\n"));
        QVERIFY(lines.contains("Convert " + mp3.toUtf8() + " to " + target.toUtf8() + "\r\n"));
        QCOMPARE(f.shell->Opened(), QList<QUrl>{});  // beside the sources: no folder to open
    }

    void overwritePrompt_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes replaces") << true;
        QTest::newRow("no skips") << false;
    }
    void overwritePrompt()
    {
        QFETCH(bool, yes);
        WindowFixture f;
        f.lists.AddFileEntry(f.WriteWav("song.wav"));
        f.dialog->InputList()->selectAll();
        const QString target = f.Folder() + "/song.mp3";
        QVERIFY(WriteBytes(target, "old"));
        f.conversions.OutputOptions().SetOutputOpt(kOutputBesideSource);
        f.questions.QueueAnswer(yes ? QMessageBox::Yes : QMessageBox::No);
        f.conversions.WavToMp3();
        QVERIFY(WaitForJob(*f.dialog));
        QCOMPARE(f.questions.Texts(), QStringList{"Do you want to overwrite the file " + target + "?"});
        QVERIFY(f.messages->Texts().isEmpty());
        // The box the user sees: the window's caption, four answers, No for Enter and for Escape,
        // the name as plain text, and nothing else of the program taking input meanwhile.
        const QuestionBoxes::Shown& box = f.questions.Boxes()[0];
        QCOMPARE(box.caption, QStringLiteral("Wendrake"));
        QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No | QMessageBox::NoToAll);
        QCOMPARE(box.defaultButton, QMessageBox::No);
        QCOMPARE(box.escapeButton, QMessageBox::No);
        QCOMPARE(box.format, Qt::PlainText);
        QCOMPARE(box.modality, Qt::ApplicationModal);
        QCOMPARE(ReadBytes(target) == "old", !yes);
        QCOMPARE(f.lists.OutputModel().rowCount(), yes ? 1 : 0);
        QCOMPARE(f.shell->Beeps(), yes ? 1 : 0);
        QCOMPARE(MarkOf(f.lists.InputModel(), 0), yes ? RowMark::Converted : RowMark::Skipped);
        if (!yes)
            QCOMPARE(StatusOf(f.lists.InputModel(), 0), "Skipped: " + target + " exists");
    }

    // An answer for all is asked once and holds for every later target of the batch.
    void overwriteAnswerForAll_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes to all replaces both") << true;
        QTest::newRow("no to all keeps both") << false;
    }
    void overwriteAnswerForAll()
    {
        QFETCH(bool, yes);
        WindowFixture f;
        f.lists.AddFileEntry(f.WriteWav("one.wav"));
        f.lists.AddFileEntry(f.WriteWav("two.wav"));
        f.dialog->InputList()->selectAll();
        const QStringList targets = {f.Folder() + "/one.mp3", f.Folder() + "/two.mp3"};
        for (const QString& target : targets)
            QVERIFY(WriteBytes(target, "old"));
        f.conversions.OutputOptions().SetOutputOpt(kOutputBesideSource);
        f.conversions.OutputOptions().SetPromptForOverwrite(1);
        f.questions.QueueAnswer(yes ? QMessageBox::YesToAll : QMessageBox::NoToAll);
        f.conversions.WavToMp3();
        QVERIFY(WaitForJob(*f.dialog));
        QCOMPARE(f.questions.Texts().size(), 1);
        for (const QString& target : targets)
            QCOMPARE(ReadBytes(target) == "old", !yes);
        QCOMPARE(f.lists.OutputModel().rowCount(), yes ? 2 : 0);
        for (int row = 0; row < 2; ++row)
            QCOMPARE(MarkOf(f.lists.InputModel(), row), yes ? RowMark::Converted : RowMark::Skipped);
    }

    void fileInThePlayerIsSkipped()
    {
        WindowFixture f;
        const QString playing = f.WriteWav("playing.wav");
        f.lists.AddFileEntry(playing);
        f.lists.AddFileEntry(f.WriteWav("other.wav"));
        f.dialog->InputList()->selectAll();
        f.conversions.OutputOptions().SetOutputOpt(kOutputBesideSource);
        f.players.Player()->SetFile(playing);
        f.conversions.WavToMp3();
        QVERIFY(WaitForJob(*f.dialog));
        QCOMPARE(f.lists.OutputModel().rowCount(), 1);
        QCOMPARE(CellText(f.lists.OutputModel(), 0, 0), f.Folder() + "/other.mp3");
        QVERIFY(!QFile::exists(f.Folder() + "/playing.mp3"));
        QCOMPARE(StatusOf(f.lists.InputModel(), 0), QStringLiteral("Skipped: it is being played"));
    }

    void deleteOriginalKeepsFailedSources()
    {
        WindowFixture f;
        const QString good = f.WriteWav("good.wav");
        const QString bad = f.Folder() + "/bad.wav";
        QVERIFY(WriteBytes(bad, "this is no wave file"));
        const QString also = f.WriteWav("also.wav");
        for (const QString& path : {good, bad, also})
            f.lists.AddFileEntry(path);
        f.dialog->InputList()->selectAll();
        UseOutputFolder(*f.dialog, f.Folder() + "/converted");
        f.conversions.OutputOptions().SetDeleteOriginal(1);
        f.conversions.WavToMp3();
        QVERIFY(WaitForJob(*f.dialog));
        QVERIFY(!QFile::exists(good));
        QVERIFY(!QFile::exists(also));
        QVERIFY(QFile::exists(bad));
        QCOMPARE(EntryPaths(f.lists.InputModel()), QStringList{bad});
        // The failure is shown on its source, not listed as an output that does not exist.
        QCOMPARE(f.lists.OutputModel().rowCount(), 2);
        QCOMPARE(MarkOf(f.lists.InputModel(), 0), RowMark::Failed);
        // Not a WAV inside, so not called one: the reason names the file and what it is not.
        QCOMPARE(StatusOf(f.lists.InputModel(), 0),
                 "Could not be converted: Cannot read " + bad + ": it is not a WAV, FLAC, AIFF, Ogg Vorbis or Opus file");
        QCOMPARE(f.messages->Texts().size(), 1);
        QVERIFY(f.messages->Texts()[0].startsWith("1 file could not be converted:\nbad.wav: "));
        QVERIFY(f.messages->Texts()[0].endsWith(LogPath()));
    }

    // Cancel from the keyboard leaves the focus on the button that was pressed, while the batch
    // stops and after: it shows its disabled face meanwhile and takes no second press.
    void focusStaysOnTheBatchButtonAfterCancel()
    {
        WindowFixture f;
        for (const char* name : {"a.wav", "b.wav", "c.wav"})
            f.lists.AddFileEntry(f.WriteWav(QString::fromLatin1(name)));
        f.dialog->InputList()->selectAll();
        UseOutputFolder(*f.dialog, f.Folder() + "/out");
        f.dialog->show();
        QApplication::setActiveWindow(f.dialog.get());
        QVERIFY(QTest::qWaitForWindowActive(f.dialog.get()));
        SkinButton* start = f.dialog->Button(skin_layout::kIdWavToMp3);
        start->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), start);
        QTest::keyClick(start, Qt::Key_Space);  // starts
        QVERIFY(f.conversions.Running());
        QTest::keyClick(start, Qt::Key_Space);  // Cancel, before the batch can end by itself
        QVERIFY(f.lists.Batch().Cancelled());
        QCOMPARE(QApplication::focusWidget(), start);
        QVERIFY(start->isEnabled());
        QCOMPARE(int(start->State()), int(ButtonState::Disabled));
        QTest::keyClick(start, Qt::Key_Space);  // ignored: it is stopping
        QVERIFY(WaitForJob(*f.dialog));
        QCOMPARE(QApplication::focusWidget(), start);
        QVERIFY(!start->Inert());
        QCOMPARE(int(start->State()), int(ButtonState::Normal));
        QVERIFY(!f.conversions.Running());  // the ignored press started nothing
    }

    // The frameless window shows a batch in its status line: how far it is, then what it came to,
    // with Show for the failures (the same box again) or, without failures, the folder written to.
    void statusLineTellsTheBatch_data()
    {
        QTest::addColumn<bool>("withFailure");
        QTest::newRow("clean") << false;
        QTest::newRow("one failed") << true;
    }
    void statusLineTellsTheBatch()
    {
        QFETCH(bool, withFailure);
        WindowFixture f;
        const SkinStatusLine* line = f.dialog->StatusLine();
        QVERIFY(line->State().hint);
        f.lists.AddFileEntry(f.WriteWav("one.wav"));
        f.lists.AddFileEntry(f.WriteWav("two.wav"));
        if (withFailure)
            f.lists.AddFileEntry(WriteEmptyWav(f, "broken.wav"));
        f.dialog->InputList()->selectAll();
        const QString out = f.Folder() + "/out";
        UseOutputFolder(*f.dialog, out);
        f.conversions.WavToMp3();
        QVERIFY(line->State().text.startsWith(QStringLiteral("To MP3: 0 of %1 files done").arg(withFailure ? 3 : 2)));
        QVERIFY(line->State().percent >= 0);
        QVERIFY(!line->State().hint);
        QVERIFY(WaitForJob(*f.dialog));
        QCOMPARE(line->State().text,
                 withFailure ? QStringLiteral("2 converted to MP3, 1 failed") : QStringLiteral("2 converted to MP3"));
        QCOMPARE(line->State().percent, -1);
        QCOMPARE(line->State().action, QStringLiteral("Show"));
        QVERIFY(line->Action()->isVisibleTo(f.dialog.get()));
        QCOMPARE(f.dialog->windowTitle().startsWith(QStringLiteral("Wendrake")), true);  // the taskbar's text
        const qsizetype boxes = f.messages->Texts().size();
        QCOMPARE(boxes, withFailure ? 1 : 0);
        const qsizetype opened = f.shell->Opened().size();
        line->Action()->click();
        if (withFailure) {
            QCOMPARE(f.messages->Texts().size(), 2);
            QCOMPARE(f.messages->Texts()[1], f.messages->Texts()[0]);
            QCOMPARE(f.shell->Opened().size(), opened);
        } else {
            QCOMPARE(f.messages->Texts().size(), 0);
            QCOMPARE(f.shell->Opened().size(), opened + 1);
            QCOMPARE(f.shell->Opened().back(), QUrl::fromLocalFile(out));
        }
        // The keyboard reaches Show after the player beside it.
        f.dialog->show();
        QApplication::setActiveWindow(f.dialog.get());
        QVERIFY(QTest::qWaitForWindowActive(f.dialog.get()));
        f.dialog->Button(skin_layout::kIdPause)->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), f.dialog->Button(skin_layout::kIdPause));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(line->Action()));
    }

    // A file error raised by one run (its source vanished) fails that file only.
    void vanishedSourceFailsOnlyItself()
    {
        WindowFixture f;
        const QString first = f.WriteWav("first.wav");
        const QString vanished = f.WriteWav("vanished.wav");
        const QString last = f.WriteWav("last.wav");
        for (const QString& path : {first, vanished, last})
            f.lists.AddFileEntry(path);
        f.dialog->InputList()->selectAll();
        f.conversions.OutputOptions().SetOutputOpt(kOutputBesideSource);
        f.conversions.OutputOptions().SetPlaySound(1);
        QVERIFY(QFile::remove(vanished));
        f.conversions.WavToMp3();
        QVERIFY(WaitForJob(*f.dialog));
        QVERIFY(QFile::exists(f.Folder() + "/first.mp3"));
        QVERIFY(QFile::exists(f.Folder() + "/last.mp3"));
        QCOMPARE(f.lists.OutputModel().rowCount(), 2);
        const InputListModel& input = f.lists.InputModel();
        QCOMPARE(MarkOf(input, 0), RowMark::Converted);
        QCOMPARE(MarkOf(input, 1), RowMark::Failed);
        QVERIFY(StatusOf(input, 1).startsWith("Could not be converted: "));
        QCOMPARE(MarkOf(input, 2), RowMark::Converted);
        QCOMPARE(f.messages->Texts().size(), 1);
        QVERIFY(f.messages->Texts()[0].startsWith("1 file could not be converted:\nvanished.wav: "));
        QCOMPARE(f.shell->Beeps(), 1);  // the batch still ended as one with conversions
    }

    // Two sources of one name from two folders into one output folder: each keeps its own
    // output, and both sources go only because both outputs are the files their runs wrote.
    void sameNameFromTwoFoldersKeepsBothOutputs()
    {
        WindowFixture f;
        QDir().mkpath(f.Folder() + "/d1");
        QDir().mkpath(f.Folder() + "/d2");
        const QString first = f.WriteWav("d1/song.wav", 0.5);
        const QString second = f.WriteWav("d2/song.wav", 0.9);
        f.lists.AddFileEntry(first);
        f.lists.AddFileEntry(second);
        f.dialog->InputList()->selectAll();
        const QString out = f.Folder() + "/out";
        UseOutputFolder(*f.dialog, out);
        f.conversions.OutputOptions().SetPromptForOverwrite(0);
        f.conversions.OutputOptions().SetDeleteOriginal(1);
        f.conversions.WavToMp3();
        QVERIFY(WaitForJob(*f.dialog));
        const double firstSeconds = double(DecodeMp3(out + "/song.mp3").Frames()) / 22050;
        const double secondSeconds = double(DecodeMp3(out + "/song (2).mp3").Frames()) / 22050;
        QVERIFY(std::abs(firstSeconds - 0.5) < 0.1);
        QVERIFY(std::abs(secondSeconds - 0.9) < 0.1);
        QVERIFY(!QFile::exists(first));
        QVERIFY(!QFile::exists(second));
        QCOMPARE(f.lists.OutputModel().rowCount(), 2);
        QVERIFY(f.lists.OutputModel().RowOf(out + "/song (2).mp3") >= 0);
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 2);  // no temporary left
    }

    // An original on a file system where no Trash can be made stays, with its entry, and the
    // end of the batch says so; the window never deletes for good.
    void originalWithoutATrashStaysAndIsReported()
    {
        ScopedTmpfs stick(TestHome() + "/stick");
        if (!stick.Mounted())
            QSKIP("mounting a tmpfs needs root");
        QVERIFY(BlockTrashAt(stick.Path()));
        WindowFixture f;
        const QString source = stick.Path() + "/kept.wav";
        QVERIFY(WriteBytes(source, MakeWav(Tone(440, 22050, 1, 0.4))));
        f.lists.AddFileEntry(source);
        f.dialog->InputList()->selectAll();
        UseOutputFolder(*f.dialog, f.Folder() + "/converted");
        f.conversions.OutputOptions().SetDeleteOriginal(1);
        f.conversions.WavToMp3();
        QVERIFY(WaitForJob(*f.dialog));
        QVERIFY(QFile::exists(f.Folder() + "/converted/kept.mp3"));
        QVERIFY(QFile::exists(source));
        QCOMPARE(EntryPaths(f.lists.InputModel()), QStringList{source});
        QCOMPARE(f.messages->Texts(), QStringList{"Kept 1 original: no Trash on " + stick.Path() + "."});
    }

    // A source whose output was replaced before the batch ended is not deleted.
    void sourceStaysWhenItsOutputWasReplaced()
    {
        WindowFixture f;
        const QString source = f.WriteWav("kept.wav", 0.4);
        f.lists.AddFileEntry(source);
        f.dialog->InputList()->selectAll();
        f.conversions.OutputOptions().SetOutputOpt(kOutputBesideSource);
        f.conversions.OutputOptions().SetDeleteOriginal(1);
        f.conversions.WavToMp3();
        // Hold the completion back (no event is handled here) until the output has been replaced
        // by another file; the worker has posted its last messages by then.
        QElapsedTimer timer;
        timer.start();
        while (!f.conversions.WorkersFinished() && timer.elapsed() < 60000)  // only bounds a hang
            QThread::msleep(1);
        QVERIFY(f.conversions.WorkersFinished());
        QVERIFY(QFile::exists(f.Folder() + "/kept.mp3"));
        QFile::remove(f.Folder() + "/kept.mp3");
        QVERIFY(WriteBytes(f.Folder() + "/kept.mp3", "someone else's file"));
        QVERIFY(WaitForJob(*f.dialog));
        QVERIFY(QFile::exists(source));
        QCOMPARE(EntryPaths(f.lists.InputModel()), QStringList{source});
    }

    void folderThatCannotBeCreated()
    {
        WindowFixture f;
        f.lists.AddFileEntry(f.WriteWav("a.wav"));
        f.lists.AddFileEntry(f.WriteWav("b.wav"));
        f.dialog->InputList()->selectAll();
        const QString deep = f.Folder() + "/missing/deeper";
        UseOutputFolder(*f.dialog, deep);
        const qsizetype log = f.LogSize();
        f.conversions.WavToMp3();
        QVERIFY(WaitForJob(*f.dialog));
        const QByteArray lines = f.LogTail(log);
        QCOMPARE(lines.count("Failed to create path " + deep.toUtf8() + " \r\n"), 2);
        QCOMPARE(lines.count("Failed to create path, Error is 2\r\n"), 2);
        QCOMPARE(f.lists.OutputModel().rowCount(), 0);
        QCOMPARE(f.shell->Beeps(), 0);  // nothing converted: no sound, no folder
        QCOMPARE(f.shell->Opened(), QList<QUrl>{});
    }

    // The gauge shows the whole batch's percent in even steps while it runs, and is empty after.
    void gaugeFollowsTheBatchInEvenSteps()
    {
        WindowFixture f;
        for (const char* name : {"one.wav", "two.wav", "three.wav"})
            f.lists.AddFileEntry(f.WriteWav(name, 6.0));
        f.dialog->InputList()->selectAll();
        UseOutputFolder(*f.dialog, f.Folder() + "/out");
        f.conversions.OutputOptions().SetSimultaneousJobs(1);
        // Seen after the window has drawn each step: connected after its own handler.
        struct Step {
            double gauge;
            int percent;
        };
        QList<Step> steps;
        connect(&f.lists.Batch(), &BatchModel::BatchProgressed, f.dialog.get(), [&] {
            if (f.conversions.Running())
                steps.append({f.dialog->Meter()->Value(), f.lists.Batch().Progress()->Percent()});
        });
        f.conversions.WavToMp3();
        QVERIFY(WaitForJob(*f.dialog));
        QVERIFY(steps.size() >= 3);  // at least each file's end
        double last = 0;
        for (const Step& step : steps) {
            QVERIFY2(step.percent >= 0 && step.percent <= 100, qPrintable(QString::number(step.percent)));
            QCOMPARE(step.gauge, double(step.percent - step.percent % 2));
            QVERIFY(step.gauge >= last);  // never back
            last = step.gauge;
        }
        QVERIFY2(steps.first().gauge < 34, qPrintable(QString::number(steps.first().gauge)));
        QCOMPARE(last, 100.0);  // the last file's end, before the batch's
        QCOMPARE(f.dialog->Meter()->Value(), 0.0);
    }

    // While a batch runs the title and the gauge's tooltip tell how far it is and the rows where
    // each file stands; Cancel stops it, keeps the finished target and every source, shows the
    // files it did not convert as stopped, and sounds and opens nothing.
    void cancelDuringABatch()
    {
        WindowFixture f;
        const QString quick = f.WriteWav("quick.wav", 0.2);
        // The long files take the workers far longer than the test takes to react to the first;
        // the last waits behind them.
        const QStringList sources = {quick, f.WriteWav("long1.wav", 150.0), f.WriteWav("long2.wav", 150.0),
                                     f.WriteWav("waiting.wav", 0.2)};
        for (const QString& source : sources)
            f.lists.AddFileEntry(source);
        f.dialog->InputList()->selectAll();
        const QString out = f.Folder() + "/out";
        UseOutputFolder(*f.dialog, out);
        f.conversions.OutputOptions().SetDeleteOriginal(1);
        f.conversions.OutputOptions().SetSimultaneousJobs(2);
        SkinButton* start = f.dialog->Button(skin_layout::kIdWavToMp3);
        const QImage ownFace = start->Face(ButtonState::Normal);
        const InputListModel& input = f.lists.InputModel();
        f.conversions.WavToMp3();
        QVERIFY(start->isEnabled());
        QVERIFY(start->Face(ButtonState::Normal) != ownFace);  // the Cancel face
        for (int row = 0; row < input.rowCount(); ++row) {  // no worker has told anything yet
            QCOMPARE(MarkOf(input, row), RowMark::Queued);
            QCOMPARE(StatusOf(input, row), QStringLiteral("Queued"));
        }
        QTRY_VERIFY_WITH_TIMEOUT(f.lists.OutputModel().rowCount() == 1, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(f.dialog->windowTitle().startsWith(QStringLiteral("Wendrake \u2013 ")), 30000);
        QVERIFY(f.dialog->windowTitle().contains('%'));
        QVERIFY(f.dialog->Meter()->toolTip().startsWith("1 of 4 files done"));
        QCOMPARE(MarkOf(input, 0), RowMark::Converted);
        // Both long files in work: the second once its worker is through with the quick one.
        QTRY_COMPARE_WITH_TIMEOUT(ConvertingRows(input), (QList<int>{1, 2}), 30000);
        for (const int row : {1, 2}) {
            QCOMPARE(MarkOf(input, row), RowMark::Converting);
            QVERIFY2(StatusOf(input, row).startsWith("Converting: "), qPrintable(StatusOf(input, row)));
            QVERIFY(StatusOf(input, row).endsWith('%'));
        }
        QCOMPARE(MarkOf(input, 3), RowMark::Queued);

        f.dialog->OnCommand(skin_layout::kIdWavToMp3);  // Cancel
        QVERIFY(WaitForJob(*f.dialog));
        QVERIFY2(f.dialog->StatusLine()->State().text.startsWith(QStringLiteral("Canceled: 1 converted")),
                 qPrintable(f.dialog->StatusLine()->State().text));
        QCOMPARE(f.dialog->windowTitle(), QStringLiteral("Wendrake"));
        QCOMPARE(f.dialog->Meter()->toolTip(), QString());
        QCOMPARE(f.dialog->Meter()->Value(), 0.0);
        QCOMPARE(start->Face(ButtonState::Normal), ownFace);
        QVERIFY(f.dialog->Button(skin_layout::kIdMp3ToWav)->isEnabled());
        QCOMPARE(ConvertingRows(input), QList<int>{});
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{"quick.mp3"});
        for (const QString& source : sources)
            QVERIFY(QFile::exists(source));  // deleted only after a whole batch
        QCOMPARE(EntryPaths(input), sources);
        // The converted file keeps its state; those in work and the one waiting were stopped.
        QCOMPARE(MarkOf(input, 0), RowMark::Converted);
        QCOMPARE(StatusOf(input, 0), "Converted to " + out + "/quick.mp3");
        for (const int row : {1, 2, 3}) {
            QCOMPARE(MarkOf(input, row), RowMark::Stopped);
            QCOMPARE(StatusOf(input, row), QStringLiteral("Not converted: the conversion was cancelled"));
            QVERIFY(ToolTipOf(input, row).endsWith("\nNot converted: the conversion was cancelled"));
        }
        QCOMPARE(f.shell->Beeps(), 0);
        QVERIFY(f.shell->Opened().isEmpty());
        QVERIFY(f.messages->Texts().isEmpty());  // a cancel is no failure
    }

    // What a run changed in the audio is in the row's tooltip and status, below what became of it.
    // A source cut short converts, its row warns, and Delete original files keeps it, saying why
    // at the end of the batch; a whole one beside it goes.
    void cutSourceIsWarnedAndKept()
    {
        WindowFixture f;
        const QByteArray wav = MakeWav(Tone(440, 22050, 1, 1.0));
        const QString cut = f.Folder() + "/cut.wav";
        QVERIFY(WriteBytes(cut, wav.left(wav.size() / 2)));
        const QString whole = f.WriteWav("whole.wav", 0.4);
        f.lists.AddFileEntry(cut);
        f.lists.AddFileEntry(whole);
        f.dialog->InputList()->selectAll();
        UseOutputFolder(*f.dialog, f.Folder() + "/out");
        f.conversions.OutputOptions().SetDeleteOriginal(1);
        f.conversions.WavToMp3();
        QVERIFY(WaitForJob(*f.dialog));
        QVERIFY(QFile::exists(f.Folder() + "/out/cut.mp3"));
        QCOMPARE(ReadBytes(cut), wav.left(wav.size() / 2));
        QVERIFY(!QFile::exists(whole));
        QCOMPARE(EntryPaths(f.lists.InputModel()), QStringList{cut});
        const QString status = StatusOf(f.lists.InputModel(), 0);
        QVERIFY2(status.contains("\nThe original was kept: it is cut short (its data chunk declares 44100 bytes, the file holds 22028)"),
                 qPrintable(status));
        QVERIFY2(status.contains("\nWarning: cut short ("), qPrintable(status));
        QVERIFY(ToolTipOf(f.lists.InputModel(), 0).endsWith(status));
        QCOMPARE(f.messages->Texts(), QStringList{"Kept 1 original: cut short."});
    }

    // A source edited after its run read it, before the batch ended, is kept with its edit.
    void editedSourceIsKept()
    {
        WindowFixture f;
        const QString source = f.WriteWav("edited.wav", 0.4);
        f.lists.AddFileEntry(source);
        f.dialog->InputList()->selectAll();
        f.conversions.OutputOptions().SetOutputOpt(kOutputBesideSource);
        f.conversions.OutputOptions().SetDeleteOriginal(1);
        f.conversions.WavToMp3();
        // Hold the completion back (no event is handled here) until the source is edited; the
        // worker has posted its last messages by then.
        QElapsedTimer timer;
        timer.start();
        while (!f.conversions.WorkersFinished() && timer.elapsed() < 60000)  // only bounds a hang
            QThread::msleep(1);
        QVERIFY(f.conversions.WorkersFinished());
        QFile file(source);
        QVERIFY(file.open(QIODevice::Append));
        QCOMPARE(file.write(QByteArray("id3 \x04\0\0\0ID3\0", 12)), qint64(12));
        file.close();
        const QByteArray edited = ReadBytes(source);
        QVERIFY(WaitForJob(*f.dialog));
        QCOMPARE(ReadBytes(source), edited);
        QCOMPARE(EntryPaths(f.lists.InputModel()), QStringList{source});
        QVERIFY(StatusOf(f.lists.InputModel(), 0).contains("The original was kept: it changed during the batch"));
        QCOMPARE(f.messages->Texts(), QStringList{"Kept 1 original: changed during the batch."});
    }

    void rowsTellWhatTheRunChanged()
    {
        WindowFixture f;
        const QString quad = f.Folder() + "/quad.wav";
        const Pcm tone = Tone(440, 22050, 4, 0.3);
        QVERIFY(WriteBytes(quad, MakeWav(tone)));
        f.lists.AddFileEntry(quad);
        f.lists.AddFileEntry(f.WriteWav("plain.wav", 0.3));
        f.dialog->InputList()->selectAll();
        const QString out = f.Folder() + "/out";
        UseOutputFolder(*f.dialog, out);
        f.conversions.WavToMp3();
        QVERIFY(WaitForJob(*f.dialog));
        const InputListModel& input = f.lists.InputModel();
        const QString said = "Converted to " + out + "/quad.mp3\nmixed down to stereo from 4 channels";
        QCOMPARE(StatusOf(input, 0), said);
        QVERIFY2(ToolTipOf(input, 0).endsWith("\n" + said), qPrintable(ToolTipOf(input, 0)));
        QCOMPARE(StatusOf(input, 1), "Converted to " + out + "/plain.mp3");
    }

    // After a batch each row says what became of its file: the converted one its target, the
    // failed one why; the box names the failure and the title counts nothing.
    void rowsTellWhatTheBatchDid()
    {
        WindowFixture f;
        const QString good = f.WriteWav("good.wav", 0.3);
        const QString empty = WriteEmptyWav(f, "empty.wav");
        QVERIFY(!empty.isEmpty());
        f.lists.AddFileEntry(good);
        f.lists.AddFileEntry(empty);
        f.dialog->InputList()->selectAll();
        const QString out = f.Folder() + "/out";
        UseOutputFolder(*f.dialog, out);
        const InputListModel& input = f.lists.InputModel();
        QCOMPARE(MarkOf(input, 0), RowMark::None);
        QCOMPARE(StatusOf(input, 0), QString());
        f.conversions.WavToMp3();
        QVERIFY(WaitForJob(*f.dialog));

        QCOMPARE(MarkOf(input, 0), RowMark::Converted);
        QCOMPARE(StatusOf(input, 0), "Converted to " + out + "/good.mp3");
        QVERIFY(ToolTipOf(input, 0).startsWith(good + "\n"));
        QVERIFY(ToolTipOf(input, 0).endsWith("\nConverted to " + out + "/good.mp3"));
        QCOMPARE(RowData(input, 0, list_roles::Progress).toInt(), -1);

        const QString reason = FailureReason(*f.dialog, empty);
        QVERIFY(!reason.isEmpty());
        QCOMPARE(MarkOf(input, 1), RowMark::Failed);
        QCOMPARE(StatusOf(input, 1), "Could not be converted: " + reason);
        // A failed file says why below its details.
        QVERIFY(ToolTipOf(input, 1).startsWith(empty + "\n"));
        QVERIFY(ToolTipOf(input, 1).endsWith("\nCould not be converted: " + reason));
        QCOMPARE(EntryPaths(f.lists.OutputModel()), QStringList{out + "/good.mp3"});  // no output for a failure

        QCOMPARE(f.messages->Messages().size(), 1);
        const MessageRecorder::Shown box = f.messages->Messages()[0];
        QCOMPARE(box.text, "1 file could not be converted:\nempty.wav: " + reason
                               + "\n\nThe log keeps the details: " + LogPath());
        QCOMPARE(box.caption, QStringLiteral("Wendrake"));
        QCOMPARE(int(box.buttons), int(platform::MessageButtons::OkOpenLog));
        QCOMPARE(f.dialog->windowTitle(), QStringLiteral("Wendrake"));  // no count beside a failure
    }

    // Twelve failures: the box names ten with their reasons and counts the rest; Open log opens
    // the log through the desktop, OK nothing.
    void failureBoxNamesTenAndOpensTheLog_data()
    {
        QTest::addColumn<bool>("openLog");
        QTest::newRow("OK") << false;
        QTest::newRow("Open log") << true;
    }
    void failureBoxNamesTenAndOpensTheLog()
    {
        QFETCH(bool, openLog);
        WindowFixture f;
        QSet<QString> names;
        for (int i = 0; i < 12; ++i) {
            const QString name = QStringLiteral("empty %1.wav").arg(i, 2, 10, QLatin1Char('0'));
            QVERIFY(!WriteEmptyWav(f, name).isEmpty());
            f.lists.AddFileEntry(f.Folder() + "/" + name);
            names.insert(name);
        }
        f.dialog->InputList()->selectAll();
        UseOutputFolder(*f.dialog, f.Folder() + "/out");
        f.messages->QueueAnswer(openLog ? platform::MessageAnswer::OpenLog : platform::MessageAnswer::Ok);
        f.conversions.WavToMp3();
        QVERIFY(WaitForJob(*f.dialog));

        for (int row = 0; row < 12; ++row)
            QCOMPARE(MarkOf(f.lists.InputModel(), row), RowMark::Failed);
        QCOMPARE(f.messages->Messages().size(), 1);
        const MessageRecorder::Shown box = f.messages->Messages()[0];
        QCOMPARE(int(box.buttons), int(platform::MessageButtons::OkOpenLog));
        QStringList lines = box.text.split('\n');
        QCOMPARE(lines.size(), 1 + 10 + 1 + 2);
        QCOMPARE(lines.takeFirst(), QStringLiteral("12 files could not be converted:"));
        QCOMPARE(lines.takeLast(), "The log keeps the details: " + LogPath());
        QCOMPARE(lines.takeLast(), QString());
        QCOMPARE(lines.takeLast(), QStringLiteral("\u2026 and 2 more"));
        // Ten different files, each with the reason its run gave (in the order they ended).
        for (const QString& line : lines) {
            const QString name = line.section(QStringLiteral(": "), 0, 0);
            QVERIFY2(names.remove(name), qPrintable(line));
            const QString reason = FailureReason(*f.dialog, f.Folder() + "/" + name);
            QVERIFY(!reason.isEmpty());
            QCOMPARE(line, name + ": " + reason);
        }
        QCOMPARE(names.size(), 2);
        QCOMPARE(f.shell->Opened(), openLog ? QList<QUrl>{QUrl::fromLocalFile(LogPath())} : QList<QUrl>{});
        QCOMPARE(f.shell->Beeps(), 0);  // nothing converted
    }

    // A batch without failures shows no box: the title counts the converted files for a while.
    void cleanBatchCountsItsFilesInTheTitle_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<QString>("title");
        QTest::newRow("one") << 1 << QStringLiteral("Wendrake \u2013 1 file converted");
        QTest::newRow("three") << 3 << QStringLiteral("Wendrake \u2013 3 files converted");
    }
    void cleanBatchCountsItsFilesInTheTitle()
    {
        QFETCH(int, files);
        QFETCH(QString, title);
        WindowFixture f;
        for (int i = 0; i < files; ++i)
            f.lists.AddFileEntry(f.WriteWav(QStringLiteral("clean %1.wav").arg(i), 0.2));
        f.dialog->InputList()->selectAll();
        UseOutputFolder(*f.dialog, f.Folder() + "/out");
        f.conversions.WavToMp3();
        QVERIFY(WaitForJob(*f.dialog));
        QCOMPARE(f.dialog->windowTitle(), title);
        QCOMPARE(f.messages->Texts(), QStringList{});
        QCOMPARE(f.lists.OutputModel().rowCount(), files);
        for (int row = 0; row < files; ++row)
            QCOMPARE(MarkOf(f.lists.InputModel(), row), RowMark::Converted);
        // Then, five seconds on, the window's own name again: the test runs the clock forward.
        auto* shown = f.dialog->findChild<QTimer*>(QStringLiteral("convertedCountTimer"));
        QVERIFY(shown && shown->isActive() && shown->isSingleShot());
        QCOMPARE(shown->interval(), 5000);
        QCOMPARE(f.dialog->windowTitle(), title);
        shown->setInterval(0);  // restarts it: due at once
        QTRY_COMPARE(f.dialog->windowTitle(), QStringLiteral("Wendrake"));
    }
    // FLAC, AIFF and Ogg sources are listed like WAVs and converted by WAV to MP3.
    void otherSourcesConvertToMp3()
    {
        WindowFixture f;
        const QString flac = f.Folder() + "/Song.flac";
        const QString aiff = f.Folder() + "/Take.aiff";
        QVERIFY(WriteSoundFile(flac, Tone(440, 44100, 2, 1.2), SoundFileKind::Flac16));
        QVERIFY(WriteSoundFile(aiff, Tone(440, 22050, 1, 0.6), SoundFileKind::Aiff));
        f.lists.AddFileEntry(flac);
        f.lists.AddFileEntry(aiff);
        QCOMPARE(CellText(f.lists.InputModel(), 0, 2), QStringLiteral("00:01"));
        QVERIFY(ToolTipOf(f.lists.InputModel(), 0).contains("\nFLAC: 44100 Hz, 2 channels, 16 bits"));
        f.dialog->InputList()->selectAll();
        const QString out = f.Folder() + "/out";
        UseOutputFolder(*f.dialog, out);
        f.conversions.WavToMp3();
        QVERIFY(WaitForJob(*f.dialog));
        QCOMPARE(f.lists.OutputModel().rowCount(), 2);
        QVERIFY(std::abs(double(DecodeMp3(out + "/Song.mp3").Frames()) / 44100 - 1.2) < 0.1);
        QCOMPARE(DecodeMp3(out + "/Take.mp3").channels, 1);
    }

    void closingDuringAJob_data()
    {
        QTest::addColumn<bool>("ctrlQ");
        QTest::addColumn<bool>("yes");
        QTest::newRow("close button, Yes") << false << true;
        QTest::newRow("Ctrl+Q, Yes") << true << true;
        QTest::newRow("close button, No") << false << false;
        QTest::newRow("Ctrl+Q, No") << true << false;
    }
    void closingDuringAJob()
    {
        QFETCH(bool, ctrlQ);
        QFETCH(bool, yes);
        WindowFixture f;
        const QString shortWav = f.WriteWav("short.wav", 0.3);
        const QString longWav = f.WriteWav("long.wav", 0.3);
        // The long file's run lasts until the batch is stopped: it stands for one without being one.
        f.conversions.SetFileRun([](Transcoder& transcoder, const BatchPlan::Item& item, const QString& target) {
            if (!item.source.endsWith("long.wav"))
                return transcoder.Convert(item.source, target, item.conversion, PlainEncoderSettings());
            transcoder.WaitForCancel();
            return RunResult::Failed(QStringLiteral("Conversion of %1 stopped").arg(item.source));
        });
        f.lists.AddFileEntry(shortWav);
        f.lists.AddFileEntry(longWav);
        f.dialog->InputList()->selectAll();
        f.conversions.OutputOptions().SetOutputOpt(kOutputBesideSource);
        f.dialog->show();
        f.conversions.WavToMp3();
        QTRY_COMPARE_WITH_TIMEOUT(f.lists.OutputModel().rowCount(), 1, 30000);
        QTest::keyClick(f.dialog->InputList(), Qt::Key_Escape);  // neither asks nor stops anything
        QVERIFY(f.messages->Texts().isEmpty());
        QVERIFY(f.dialog->isVisible());
        f.messages->QueueAnswer(yes ? platform::MessageAnswer::Yes : platform::MessageAnswer::No);
        if (ctrlQ)
            QTest::keyClick(f.dialog.get(), Qt::Key_Q, Qt::ControlModifier);
        else
            f.dialog->OnCommand(112);
        // Asked once, in the window's name, with Yes and No.
        QCOMPARE(f.messages->Texts(), QStringList{"A conversion is running. Stop it and quit?"});
        QCOMPARE(f.messages->Messages()[0].caption, QStringLiteral("Wendrake"));
        QCOMPARE(int(f.messages->Messages()[0].buttons), int(platform::MessageButtons::YesNo));
        if (!yes) {  // the batch goes on, the window stays
            QVERIFY(f.dialog->isVisible());
            QVERIFY(f.conversions.Running());
            return;
        }
        // Closed without waiting for the long file's end: no worker converts any more, and the
        // batch's end follows from the event loop without a box, a sound or a folder.
        QVERIFY(!f.dialog->isVisible());
        QVERIFY(!f.conversions.Running() || f.conversions.WorkersFinished());
        QTRY_VERIFY_WITH_TIMEOUT(!f.conversions.Running(), 30000);
        QCOMPARE(f.messages->Texts().size(), 1);
        QCOMPARE(f.shell->Beeps(), 0);
        QVERIFY(f.shell->Opened().isEmpty());
        QVERIFY(QFile::exists(f.Folder() + "/short.mp3"));  // finished targets stay
        QVERIFY(!QFile::exists(f.Folder() + "/long.mp3"));  // the partial one is removed
    }
};

WENDRAKE_THREADED_TEST(JobTest)
#include "job_test.moc"
