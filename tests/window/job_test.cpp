#include "engine/log.h"
#include "skin/meter.h"
#include "skin/skin_layout.h"
#include "skin/wav_button.h"
#include "skin/wav_list_ctrl.h"
#include "support/test_main.h"
#include "window/wav_player.h"
#include "window_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QThread>

using namespace test;

namespace {

void SelectAll(CWavListCtrl* list)
{
    for (int i = 0; i < list->GetItemCount(); ++i)
        list->SetItemSelected(i, true);
}

void UseOutputFolder(CQuilletDlg& dialog, const QString& folder)
{
    dialog.OutputOptions().SetOutputOpt(kOutputToFolder);
    dialog.OutputOptions().SetOutputPath(folder);
}

}  // namespace

class JobTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void wavFilesToAnOutputFolder()
    {
        WindowFixture f;
        f.dialog->AddFileEntry(f.WriteWav("First.WAV", 1.2));
        f.dialog->AddFileEntry(f.WriteWav("second.wav", 0.4));
        SelectAll(f.dialog->InputList());
        const QString out = f.Folder() + "/out";
        UseOutputFolder(*f.dialog, out);  // created by the job: one level
        f.dialog->OnWavToMp3();
        QVERIFY(f.dialog->Button(skin_layout::kIdWavToMp3)->isEnabled());  // as Cancel
        QVERIFY(!f.dialog->Button(skin_layout::kIdMp3ToWav)->isEnabled());
        QVERIFY(f.dialog->Button(skin_layout::kIdClose)->isEnabled());
        QVERIFY(WaitForJob(*f.dialog));
        QVERIFY(f.dialog->Button(skin_layout::kIdWavToMp3)->isEnabled());

        const CWavListCtrl* list = f.dialog->OutputList();
        QCOMPARE(list->GetItemCount(), 2);  // in the order the files finished
        const int first = list->FindItemByData(out + "/First.mp3");
        QVERIFY(first >= 0);
        QCOMPARE(list->ItemText(first, 0), out + "/First.mp3");
        QCOMPARE(list->ItemText(1 - first, 0), out + "/second.mp3");
        QVERIFY(list->ItemText(first, 1).endsWith(" MB"));
        QVERIFY(list->ItemText(first, 1) != QStringLiteral("0.00 MB"));
        QCOMPARE(list->ItemText(first, 2), QStringLiteral("00:01"));
        QCOMPARE(f.dialog->Meter()->Value(), 0.0);
        QCOMPARE(f.dialog->InputList()->CurrentItem(), -1);
        QCOMPARE(f.shell->Beeps(), 1);
        QCOMPARE(f.shell->Opened(), QList<QUrl>{QUrl::fromLocalFile(out)});
        QCOMPARE(DecodeMp3(out + "/First.mp3").rate, 22050);
    }

    void mp3FilesBesideTheirSources()
    {
        WindowFixture f;
        const QString mp3 = f.WriteMp3("Tune.MP3", 1.0);
        f.dialog->AddFileEntry(mp3);
        SelectAll(f.dialog->InputList());
        f.dialog->OutputOptions().SetOutputOpt(kOutputBesideSource);
        const qsizetype log = f.LogSize();
        f.dialog->OnMp3ToWav();
        QVERIFY(WaitForJob(*f.dialog));
        const QString target = f.Folder() + "/Tune.wav";
        QVERIFY(QFile::exists(target));
        QCOMPARE(f.dialog->OutputList()->ItemText(0, 0), target);
        QCOMPARE(f.dialog->OutputList()->ItemText(0, 2), QStringLiteral("00:01"));
        const QByteArray lines = f.LogTail(log);
        QVERIFY(lines.contains("Path finding file name " + mp3.toUtf8() + "\r\n"));
        QVERIFY(lines.contains("Getting target file name Tune.MP3\r\n"));
        QVERIFY(lines.contains("Convert " + mp3.toUtf8() + " to " + target.toUtf8() + "\r\n"));
        QCOMPARE(f.shell->Opened(), QList<QUrl>{});  // beside the sources: no folder to open
    }

    void startingChecks_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("toMp3");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing selected") << QStringList{} << true << "No file(s) selected";
        QTest::newRow("only MP3s for MP3") << QStringList{"a.mp3"} << true << "No WAV file(s) selected.";
        QTest::newRow("only WAVs for WAV") << QStringList{"a.wav"} << false << "No MP3 file(s) selected.";
        QTest::newRow("mixed for MP3")
            << QStringList{"a.wav", "b.wav", "c.mp3"} << true << "Please select WAV files only.";
        QTest::newRow("mixed for WAV")
            << QStringList{"a.wav", "c.mp3"} << false << "Please select MP3 files only.";
    }
    void startingChecks()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, toMp3);
        QFETCH(QString, message);
        WindowFixture f;
        f.dialog->AddFileEntry(f.WriteWav("unselected.wav"));
        for (const QString& name : files)
            f.dialog->AddFileEntry(name.endsWith("wav") ? f.WriteWav(name) : f.WriteMp3(name));
        for (int i = 1; i < f.dialog->InputList()->GetItemCount(); ++i)
            f.dialog->InputList()->SetItemSelected(i, true);
        toMp3 ? f.dialog->OnWavToMp3() : f.dialog->OnMp3ToWav();
        QCOMPARE(f.messages->Texts(), QStringList{message});
        QVERIFY(!f.dialog->JobRunning());
        QVERIFY(f.dialog->Button(skin_layout::kIdWavToMp3)->isEnabled());
        QCOMPARE(f.dialog->OutputList()->GetItemCount(), 0);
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
        f.dialog->AddFileEntry(f.WriteWav("song.wav"));
        SelectAll(f.dialog->InputList());
        const QString target = f.Folder() + "/song.mp3";
        QVERIFY(WriteBytes(target, "old"));
        f.dialog->OutputOptions().SetOutputOpt(kOutputBesideSource);
        f.messages->QueueAnswer(yes ? platform::MessageAnswer::Yes : platform::MessageAnswer::No);
        f.dialog->OnWavToMp3();
        QVERIFY(WaitForJob(*f.dialog));
        QCOMPARE(f.messages->Texts(), QStringList{"Do you want to overwrite the file " + target + "?"});
        QCOMPARE(int(f.messages->Messages()[0].buttons), int(platform::MessageButtons::YesNo));
        QCOMPARE(ReadBytes(target) == "old", !yes);
        QCOMPARE(f.dialog->OutputList()->GetItemCount(), yes ? 1 : 0);
        QCOMPARE(f.shell->Beeps(), yes ? 1 : 0);
    }

    void fileInThePlayerIsSkipped()
    {
        WindowFixture f;
        const QString playing = f.WriteWav("playing.wav");
        f.dialog->AddFileEntry(playing);
        f.dialog->AddFileEntry(f.WriteWav("other.wav"));
        SelectAll(f.dialog->InputList());
        f.dialog->OutputOptions().SetOutputOpt(kOutputBesideSource);
        f.dialog->Player()->SetFile(playing);
        f.dialog->OnWavToMp3();
        QVERIFY(WaitForJob(*f.dialog));
        QCOMPARE(f.dialog->OutputList()->GetItemCount(), 1);
        QCOMPARE(f.dialog->OutputList()->ItemText(0, 0), f.Folder() + "/other.mp3");
        QVERIFY(!QFile::exists(f.Folder() + "/playing.mp3"));
    }

    void deleteOriginalKeepsFailedSources()
    {
        WindowFixture f;
        const QString good = f.WriteWav("good.wav");
        const QString bad = f.Folder() + "/bad.wav";
        QVERIFY(WriteBytes(bad, "this is no wave file"));
        const QString also = f.WriteWav("also.wav");
        for (const QString& path : {good, bad, also})
            f.dialog->AddFileEntry(path);
        SelectAll(f.dialog->InputList());
        UseOutputFolder(*f.dialog, f.Folder() + "/converted");
        f.dialog->OutputOptions().SetDeleteOriginal(1);
        f.dialog->OnWavToMp3();
        QVERIFY(WaitForJob(*f.dialog));
        QVERIFY(!QFile::exists(good));
        QVERIFY(!QFile::exists(also));
        QVERIFY(QFile::exists(bad));
        QCOMPARE(f.dialog->InputList()->GetItemCount(), 1);
        QCOMPARE(f.dialog->InputList()->GetItemData(0), bad);
        // The failure is shown on its source, not listed as an output that does not exist.
        QCOMPARE(f.dialog->OutputList()->GetItemCount(), 2);
        QVERIFY(f.dialog->InputList()->ItemProblem(0).contains("Cannot read the WAV file"));
        QCOMPARE(f.messages->Texts().size(), 1);
        QVERIFY(f.messages->Texts()[0].startsWith("1 file could not be converted."));
        QVERIFY(f.messages->Texts()[0].endsWith(LogPath()));
    }

    // A file error raised by one run (its source vanished) fails that file only.
    void vanishedSourceFailsOnlyItself()
    {
        WindowFixture f;
        const QString first = f.WriteWav("first.wav");
        const QString vanished = f.WriteWav("vanished.wav");
        const QString last = f.WriteWav("last.wav");
        for (const QString& path : {first, vanished, last})
            f.dialog->AddFileEntry(path);
        SelectAll(f.dialog->InputList());
        f.dialog->OutputOptions().SetOutputOpt(kOutputBesideSource);
        f.dialog->OutputOptions().SetPlaySound(1);
        QVERIFY(QFile::remove(vanished));
        f.dialog->OnWavToMp3();
        QVERIFY(WaitForJob(*f.dialog));
        QVERIFY(QFile::exists(f.Folder() + "/first.mp3"));
        QVERIFY(QFile::exists(f.Folder() + "/last.mp3"));
        QCOMPARE(f.dialog->OutputList()->GetItemCount(), 2);
        QCOMPARE(f.dialog->InputList()->ItemProblem(0), QString());
        QVERIFY(!f.dialog->InputList()->ItemProblem(1).isEmpty());
        QCOMPARE(f.dialog->InputList()->ItemProblem(2), QString());
        QCOMPARE(f.messages->Texts().size(), 1);
        QVERIFY(f.messages->Texts()[0].startsWith("1 file could not be converted."));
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
        f.dialog->AddFileEntry(first);
        f.dialog->AddFileEntry(second);
        SelectAll(f.dialog->InputList());
        const QString out = f.Folder() + "/out";
        UseOutputFolder(*f.dialog, out);
        f.dialog->OutputOptions().SetPromptForOverwrite(0);
        f.dialog->OutputOptions().SetDeleteOriginal(1);
        f.dialog->OnWavToMp3();
        QVERIFY(WaitForJob(*f.dialog));
        const double firstSeconds = double(DecodeMp3(out + "/song.mp3").Frames()) / 22050;
        const double secondSeconds = double(DecodeMp3(out + "/song (2).mp3").Frames()) / 22050;
        QVERIFY(std::abs(firstSeconds - 0.5) < 0.1);
        QVERIFY(std::abs(secondSeconds - 0.9) < 0.1);
        QVERIFY(!QFile::exists(first));
        QVERIFY(!QFile::exists(second));
        QCOMPARE(f.dialog->OutputList()->GetItemCount(), 2);
        QVERIFY(f.dialog->OutputList()->FindItemByData(out + "/song (2).mp3") >= 0);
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
        f.dialog->AddFileEntry(source);
        SelectAll(f.dialog->InputList());
        UseOutputFolder(*f.dialog, f.Folder() + "/converted");
        f.dialog->OutputOptions().SetDeleteOriginal(1);
        f.dialog->OnWavToMp3();
        QVERIFY(WaitForJob(*f.dialog));
        QVERIFY(QFile::exists(f.Folder() + "/converted/kept.mp3"));
        QVERIFY(QFile::exists(source));
        QCOMPARE(f.dialog->InputList()->GetItemCount(), 1);
        QCOMPARE(f.messages->Texts(), QStringList{"Kept 1 original: no Trash on " + stick.Path() + "."});
    }

    // A source whose output was replaced before the batch ended is not deleted.
    void sourceStaysWhenItsOutputWasReplaced()
    {
        WindowFixture f;
        const QString source = f.WriteWav("kept.wav", 0.4);
        f.dialog->AddFileEntry(source);
        SelectAll(f.dialog->InputList());
        f.dialog->OutputOptions().SetOutputOpt(kOutputBesideSource);
        f.dialog->OutputOptions().SetDeleteOriginal(1);
        f.dialog->OnWavToMp3();
        // Hold the completion back (no event is handled here) until the output has been replaced
        // by another file; the worker has posted its last messages by then.
        QElapsedTimer timer;
        timer.start();
        while (!f.dialog->JobWorkersFinished() && timer.elapsed() < 60000)  // only bounds a hang
            QThread::msleep(1);
        QVERIFY(f.dialog->JobWorkersFinished());
        QVERIFY(QFile::exists(f.Folder() + "/kept.mp3"));
        QFile::remove(f.Folder() + "/kept.mp3");
        QVERIFY(WriteBytes(f.Folder() + "/kept.mp3", "someone else's file"));
        QVERIFY(WaitForJob(*f.dialog));
        QVERIFY(QFile::exists(source));
        QCOMPARE(f.dialog->InputList()->GetItemCount(), 1);
    }

    void folderThatCannotBeCreated()
    {
        WindowFixture f;
        f.dialog->AddFileEntry(f.WriteWav("a.wav"));
        f.dialog->AddFileEntry(f.WriteWav("b.wav"));
        SelectAll(f.dialog->InputList());
        const QString deep = f.Folder() + "/missing/deeper";
        UseOutputFolder(*f.dialog, deep);
        const qsizetype log = f.LogSize();
        f.dialog->OnWavToMp3();
        QVERIFY(WaitForJob(*f.dialog));
        const QByteArray lines = f.LogTail(log);
        QCOMPARE(lines.count("Failed to create path " + deep.toUtf8() + " \r\n"), 2);
        QCOMPARE(lines.count("Failed to create path, Error is 2\r\n"), 2);
        QCOMPARE(f.dialog->OutputList()->GetItemCount(), 0);
        QCOMPARE(f.shell->Beeps(), 0);  // nothing converted: no sound, no folder
        QCOMPARE(f.shell->Opened(), QList<QUrl>{});
    }

    void progressHandlerRule()
    {
        WindowFixture f;
        QCOMPARE(f.dialog->OnJobProgress(57, 0), 1);
        QCOMPARE(f.dialog->Meter()->Value(), 56.0);
        QCOMPARE(f.dialog->OnJobProgress(101, 0), 1);
        QCOMPARE(f.dialog->Meter()->Value(), 100.0);
        QCOMPARE(f.dialog->OnJobProgress(102, 0), 0);
        QCOMPARE(f.dialog->OnJobProgress(-4, 0), 0);
        QCOMPARE(f.dialog->Meter()->Value(), 100.0);
    }

    // While a batch runs the title and the gauge's tooltip tell how far it is; Cancel stops it,
    // keeps the finished target and every source, and sounds and opens nothing.
    void cancelDuringABatch()
    {
        WindowFixture f;
        const QString quick = f.WriteWav("quick.wav", 0.2);
        // The long files take the workers far longer than the test takes to react to the first.
        const QStringList sources = {quick, f.WriteWav("long1.wav", 150.0), f.WriteWav("long2.wav", 150.0)};
        for (const QString& source : sources)
            f.dialog->AddFileEntry(source);
        SelectAll(f.dialog->InputList());
        const QString out = f.Folder() + "/out";
        UseOutputFolder(*f.dialog, out);
        f.dialog->OutputOptions().SetDeleteOriginal(1);
        f.dialog->OutputOptions().SetSimultaneousJobs(2);
        CWavButton* start = f.dialog->Button(skin_layout::kIdWavToMp3);
        const QImage ownFace = start->Face(ButtonState::Normal);
        f.dialog->OnWavToMp3();
        QVERIFY(start->isEnabled());
        QVERIFY(start->Face(ButtonState::Normal) != ownFace);  // the Cancel face
        QTRY_VERIFY_WITH_TIMEOUT(f.dialog->OutputList()->GetItemCount() == 1, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(f.dialog->windowTitle().startsWith(QStringLiteral("Wendrake \u2013 ")), 30000);
        QVERIFY(f.dialog->windowTitle().contains('%'));
        QVERIFY(f.dialog->Meter()->toolTip().startsWith("1 of 3 files done"));
        // Both long files in work: the second once its worker is through with the quick one.
        QTRY_VERIFY_WITH_TIMEOUT(f.dialog->InputList()->ItemProgress(1) >= 0, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(f.dialog->InputList()->ItemProgress(2) >= 0, 30000);

        f.dialog->OnCommand(skin_layout::kIdWavToMp3);  // Cancel
        QVERIFY(WaitForJob(*f.dialog));
        QCOMPARE(f.dialog->windowTitle(), QStringLiteral("Wendrake"));
        QCOMPARE(f.dialog->Meter()->toolTip(), QString());
        QCOMPARE(start->Face(ButtonState::Normal), ownFace);
        QVERIFY(f.dialog->Button(skin_layout::kIdMp3ToWav)->isEnabled());
        QCOMPARE(f.dialog->InputList()->CurrentItem(), -1);
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{"quick.mp3"});
        for (const QString& source : sources)
            QVERIFY(QFile::exists(source));  // deleted only after a whole batch
        QCOMPARE(f.dialog->InputList()->GetItemCount(), 3);
        QCOMPARE(f.shell->Beeps(), 0);
        QVERIFY(f.shell->Opened().isEmpty());
        QVERIFY(f.messages->Texts().isEmpty());  // a cancel is no failure
    }

    // FLAC, AIFF and Ogg sources are listed like WAVs and converted by WAV to MP3.
    void otherSourcesConvertToMp3()
    {
        WindowFixture f;
        const QString flac = f.Folder() + "/Song.flac";
        const QString aiff = f.Folder() + "/Take.aiff";
        QVERIFY(WriteSoundFile(flac, Tone(440, 44100, 2, 1.2), SoundFileKind::Flac16));
        QVERIFY(WriteSoundFile(aiff, Tone(440, 22050, 1, 0.6), SoundFileKind::Aiff));
        f.dialog->AddFileEntry(flac);
        f.dialog->AddFileEntry(aiff);
        CWavListCtrl* input = f.dialog->InputList();
        QCOMPARE(input->ItemText(0, 2), QStringLiteral("00:01"));
        QVERIFY(input->ItemToolTip(0).contains("\nFLAC: 44100 Hz, 2 channels, 16 bits"));
        input->SelectAll();
        const QString out = f.Folder() + "/out";
        UseOutputFolder(*f.dialog, out);
        f.dialog->OnWavToMp3();
        QVERIFY(WaitForJob(*f.dialog));
        QCOMPARE(f.dialog->OutputList()->GetItemCount(), 2);
        QVERIFY(std::abs(double(DecodeMp3(out + "/Song.mp3").Frames()) / 44100 - 1.2) < 0.1);
        QCOMPARE(DecodeMp3(out + "/Take.mp3").channels, 1);
    }

    void closingDuringAJob_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::addColumn<bool>("yes");
        QTest::newRow("close button, Yes") << false << true;
        QTest::newRow("escape, Yes") << true << true;
        QTest::newRow("close button, No") << false << false;
        QTest::newRow("escape, No") << true << false;
    }
    void closingDuringAJob()
    {
        QFETCH(bool, escape);
        QFETCH(bool, yes);
        WindowFixture f;
        const QString shortWav = f.WriteWav("short.wav", 0.3);
        const QString longWav = f.WriteWav("long.wav", 240.0, 44100);
        f.dialog->AddFileEntry(shortWav);
        f.dialog->AddFileEntry(longWav);
        SelectAll(f.dialog->InputList());
        f.dialog->OutputOptions().SetOutputOpt(kOutputBesideSource);
        f.dialog->show();
        f.dialog->OnWavToMp3();
        QTRY_COMPARE_WITH_TIMEOUT(f.dialog->OutputList()->GetItemCount(), 1, 30000);
        f.messages->QueueAnswer(yes ? platform::MessageAnswer::Yes : platform::MessageAnswer::No);
        if (escape)
            QTest::keyClick(f.dialog.get(), Qt::Key_Escape);
        else
            f.dialog->OnCommand(112);
        // Asked once, in the window's name, with Yes and No.
        QCOMPARE(f.messages->Texts(), QStringList{"A conversion is running. Stop it and quit?"});
        QCOMPARE(f.messages->Messages()[0].caption, QStringLiteral("Wendrake"));
        QCOMPARE(int(f.messages->Messages()[0].buttons), int(platform::MessageButtons::YesNo));
        if (!yes) {  // the batch goes on, the window stays
            QVERIFY(f.dialog->isVisible());
            QVERIFY(f.dialog->JobRunning());
            return;
        }
        // Closed without waiting for the 240 s file: no target of it exists.
        QVERIFY(!f.dialog->isVisible());
        QVERIFY(!f.dialog->JobRunning());
        QVERIFY(QFile::exists(f.Folder() + "/short.mp3"));  // finished targets stay
        QVERIFY(!QFile::exists(f.Folder() + "/long.mp3"));  // the partial one is removed
    }
};

WENDRAKE_TEST(JobTest)
#include "job_test.moc"
