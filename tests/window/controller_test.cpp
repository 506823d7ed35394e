// The decisions of the window's controllers, made without a window: which selections convert,
// what a batch's end shows and does, the one check for a file listed already, what the player
// lets go of.
#include "core/batch/batch_model.h"
#include "support/audio.h"
#include "support/recorders.h"
#include "support/test_main.h"
#include "ui/main/conversion_controller.h"
#include "ui/main/file_player.h"
#include "ui/main/input_list_model.h"
#include "ui/main/list_controller.h"
#include "ui/main/output_list_model.h"
#include "ui/main/player_controller.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

namespace {

// Drives the list, player and conversion controllers together and checks what they signal, put in
// message boxes and hand to the desktop. Each test builds its own Controllers, with a fresh folder
// of small real audio files, then selects rows, calls a controller and reads the signal spies, the
// models and the recorders. Batches and OpenFiles finish in the event loop, so the tests that use
// them wait for a signal or poll before they check results.
const QString kTitle = QStringLiteral("Wendrake");

// The three controllers as the window makes them, with recorders for boxes and the desktop.
struct Controllers {
    // The random part of the folder name keeps the files of one test, or of one data row, apart
    // from another's. The body runs after the controllers have been built with a reference to
    // these options, and the batch test relies on the values set here reaching them.
    Controllers()
        : folder(test::TestHome() + "/c-" + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8))
    {
        QDir().mkpath(folder);
        options.SetOutputOpt(kOutputToFolder);
        options.SetOutputPath(folder + "/out");
        // With the sound on and opening off, a finished batch gives one beep and opens no folder
        // by itself, so the batch test can tell that the one folder opened came from ShowResult.
        options.SetPlaySound(1);
        options.SetOutputOpen(0);
    }

    QString WriteWav(const QString& name)
    {
        const QString path = folder + "/" + name;
        test::WriteBytes(path, test::MakeWav(test::Tone(440, 22050, 2, 0.3)));
        return path;
    }
    QString WriteMp3(const QString& name)
    {
        const QString path = folder + "/" + name;
        test::EncodeToMp3(test::Tone(440, 44100, 2, 0.3), path, test::PlainEncoderSettings());
        // For x.mp3 this removes x.mp3.source.wav, leaving the MP3 alone; the result is ignored,
        // so a missing file does no harm.
        QFile::remove(path + ".source.wav");
        return path;
    }
    // Adds the row to the selection without clearing it: Select(0) and then Select(1) leaves both
    // rows selected.
    void Select(int row)
    {
        lists.Selection(ListSide::Input)
            .select(lists.InputModel().index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Members are built in this order and destroyed in reverse: the recorders are in place before
    // any controller exists, and the options, lists and player outlive the conversions that use
    // them.
    test::ScopedRecorder<test::MessageRecorder> messages;
    test::ScopedRecorder<test::ShellRecorder> shell;
    QString folder;
    OutputSettings options;
    EncoderSettings encoder;
    ListController lists{kTitle, options};
    PlayerController player{lists, kTitle};
    ConversionController conversions{lists, player, options, encoder, kTitle};
};

}  // namespace

class ControllerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void onlyASelectionOfTheConversionsSourcesStarts_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("toMp3");
        QTest::addColumn<QString>("message");
        QTest::newRow("nothing selected") << QStringList{} << true << "No file(s) selected";
        QTest::newRow("only MP3s for MP3") << QStringList{"a.mp3"} << true << "No WAV file(s) selected.";
        QTest::newRow("only WAVs for WAV") << QStringList{"a.wav"} << false << "No MP3 file(s) selected.";
        // One file of the wrong kind refuses the whole start, even with two suitable ones beside
        // it.
        QTest::newRow("mixed for MP3")
            << QStringList{"a.wav", "b.wav", "c.mp3"} << true << "Please select WAV files only.";
        QTest::newRow("mixed for WAV") << QStringList{"a.wav", "c.mp3"} << false << "Please select MP3 files only.";
    }

    void onlyASelectionOfTheConversionsSourcesStarts()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, toMp3);
        QFETCH(QString, message);
        Controllers c;
        QSignalSpy started(&c.conversions, &ConversionController::Started);
        // This WAV takes row 0 and stays unselected, so "only MP3s for MP3" shows that a suitable
        // file counts only when it is selected.
        c.lists.AddFileEntry(c.WriteWav("unselected.wav"));
        for (const QString& name : files)
            c.lists.AddFileEntry(name.endsWith("wav") ? c.WriteWav(name) : c.WriteMp3(name));
        // Starts at row 1 to leave out the unselected WAV; for a.wav, b.wav and c.mp3 it selects
        // rows 1 to 3, and with no files it selects nothing.
        for (int row = 1; row < c.lists.InputModel().rowCount(); ++row)
            c.Select(row);
        QVERIFY(!c.conversions.Start(toMp3 ? Conversion::ToMp3 : Conversion::ToWav));
        QCOMPARE(c.messages->Texts(), QStringList{message});
        QVERIFY(!c.conversions.Running());
        QCOMPARE(started.count(), 0);
        // A refused start leaves every entry as it was, including those of the right kind in a
        // mixed selection.
        for (int row = 0; row < c.lists.InputModel().rowCount(); ++row)
            QCOMPARE(c.lists.Batch().Entry(c.lists.InputModel().IdAt(row))->status, EntryStatus::Listed);
    }

    void aBatchsEndIsToldAndFollowedUp()
    {
        Controllers c;
        // The spies have to be connected before Start, because Started is emitted before that call
        // returns.
        QSignalSpy started(&c.conversions, &ConversionController::Started);
        QSignalSpy ended(&c.conversions, &ConversionController::Ended);
        QSignalSpy results(&c.conversions, &ConversionController::ResultReady);
        QSignalSpy titles(&c.conversions, &ConversionController::TitleChanged);
        QSignalSpy shown(&c.lists, &ListController::RowShown);
        c.lists.AddFileEntry(c.WriteWav("one.wav"));
        c.lists.AddFileEntry(c.WriteWav("two.wav"));
        c.Select(0);
        c.Select(1);
        QVERIFY(c.conversions.Start(Conversion::ToMp3));
        QCOMPARE(started.count(), 1);
        QCOMPARE(started.at(0).at(0).value<Conversion>(), Conversion::ToMp3);
        QVERIFY(c.conversions.Running());
        QVERIFY(!c.conversions.Start(Conversion::ToMp3));  // one batch at a time
        // Runs the event loop until Ended comes, and fails after 60 seconds without it. The signal
        // has to come after Start has returned, since wait only notices a new emission.
        QVERIFY(ended.wait(60000));
        QVERIFY(!c.conversions.Running());
        QCOMPARE(c.lists.OutputModel().rowCount(), 2);
        QVERIFY(c.lists.OutputModel().RowOf(c.folder + "/out/one.mp3") >= 0);
        QCOMPARE(results.count(), 1);
        QCOMPARE(results.at(0).at(0).toString(), QStringLiteral("2 converted to MP3"));
        QCOMPARE(results.at(0).at(1).toString(), QStringLiteral("Show"));
        // Guards the next line, as last() must not be called on an empty list.
        QVERIFY(!titles.isEmpty());
        QCOMPARE(titles.last().at(0).toString(), kTitle + QStringLiteral(" \u2013 2 files converted"));
        QCOMPARE(c.shell->Beeps(), 1);
        QCOMPARE(c.messages->Texts(), QStringList{});
        // Each converted file was shown in the output list as it came.
        int outputRows = 0;
        // RowShown is emitted for both lists, so only the signals whose side is Output are
        // counted, each adding 1.
        for (const QList<QVariant>& row : shown)
            outputRows += row.at(0).value<ListSide>() == ListSide::Output;
        QCOMPARE(outputRows, 2);
        // Show opens the folder written to.
        c.conversions.ShowResult();
        QCOMPARE(c.shell->Opened(), QList<QUrl>{QUrl::fromLocalFile(c.folder + "/out")});
    }

    void closingAsksOnlyDuringABatch()
    {
        Controllers c;
        // With no batch running, closing is agreed to without a box, and the two calls that would
        // stop a batch return false.
        QVERIFY(c.conversions.ConfirmClose());
        QCOMPARE(c.messages->Texts(), QStringList{});
        QVERIFY(!c.conversions.StopForTermination());
        QVERIFY(!c.conversions.Cancel());
    }

    void aFileIsListedOnce()
    {
        Controllers c;
        const QString wav = c.WriteWav("twice.wav");
        QCOMPARE(c.lists.AddFileEntry(wav), 0);
        QCOMPARE(c.lists.AddFileEntry(wav), -1);
        QCOMPARE(c.messages->Texts(), QStringList{QStringLiteral("The file %1 is already in the list.").arg(wav)});
        // Given from outside, it is named among what was not added, in one box.
        c.lists.OpenFiles({wav});
        // OpenFiles reports only once its listing has ended. The recorder keeps earlier texts, so
        // the box from AddFileEntry is still the first of the two.
        QTRY_VERIFY(!c.lists.ListingFolders());
        QCOMPARE(c.messages->Texts().size(), 2);
        QCOMPARE(c.messages->Texts().last(), QStringLiteral("Not added:\n%1: already in the list").arg(wav));
        QCOMPARE(c.lists.InputModel().rowCount(), 1);
        QCOMPARE(c.lists.Batch().Count(), 1);
    }

    void deleteWorksOnOneList()
    {
        Controllers c;
        for (const char* name : {"a.wav", "b.wav", "c.wav"})
            c.lists.AddFileEntry(c.WriteWav(name));
        OutputListModel& out = c.lists.OutputModel();
        QCOMPARE(out.Add(c.WriteMp3("x.mp3")), 0);
        QSignalSpy removed(&c.lists, &ListController::EntriesRemoved);
        c.lists.DeleteSelection();  // nothing selected: nothing happens
        QCOMPARE(c.lists.InputModel().rowCount(), 3);
        QCOMPARE(out.rowCount(), 1);
        c.Select(0);
        c.Select(2);
        // Both lists now have a selection, which is what makes the order of the next two deletions
        // visible.
        c.lists.Selection(ListSide::Output).select(out.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        c.lists.DeleteSelection();  // the input list's selection first
        QCOMPARE(c.lists.InputModel().rowCount(), 1);
        QCOMPARE(c.lists.InputModel().PathAt(0), c.folder + "/b.wav");
        QCOMPARE(out.rowCount(), 1);
        // One signal carries all the paths removed by a call, in list order. The entry left,
        // b.wav, was not selected, so the next call finds nothing in the input list and turns to
        // the output list.
        QCOMPARE(removed.last().at(0).toStringList(), (QStringList{c.folder + "/a.wav", c.folder + "/c.wav"}));
        c.lists.DeleteSelection();  // then the output list's
        QCOMPARE(out.rowCount(), 0);
        QCOMPARE(removed.last().at(0).toStringList(), QStringList{c.folder + "/x.mp3"});
        QVERIFY(QFile::exists(c.folder + "/a.wav"));  // files on disk are never touched
    }

    void theInputListIsTheBatchModelsEntries()
    {
        Controllers c;
        const InputListModel& model = c.lists.InputModel();
        // Checks the model's consistency at each change it signals and reports a breach as a test
        // failure, so it has to exist before the first entry is added.
        QAbstractItemModelTester tester(&c.lists.InputModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        // Entries added to the batch model by anyone are the list's rows, and go with them.
        BatchModel& batch = c.lists.Batch();
        // No file exists at this path; the entry gets its row all the same.
        const EntryId a = batch.Add(c.folder + "/a.wav");
        c.lists.AddFileEntry(c.WriteWav("b.wav"));
        const EntryId d = batch.Add(c.folder + "/d.wav");
        QCOMPARE(inserted.count(), 3);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.PathAt(1), c.folder + "/b.wav");
        const QString size = model.data(model.index(1, 1)).toString();
        QVERIFY(size.endsWith(" MB"));
        QCOMPARE(batch.Remove({a, d}), 2);
        // The removed entries were at rows 0 and 2 with b.wav between them, so they cannot go as
        // one range and two signals are due.
        QCOMPARE(removed.count(), 2);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.PathAt(0), c.folder + "/b.wav");
        // b.wav went from row 1 to row 0; a size text kept by row number and not shifted would
        // show up here.
        QCOMPARE(model.data(model.index(0, 1)).toString(), size);  // its texts moved with it
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("b.wav"));
    }

    void removingThePlayingEntryStops_data()
    {
        QTest::addColumn<bool>("paused");
        // The row to delete: 0 is playing.wav, 1 is other.wav. A paused entry counts like a
        // playing one, since the player still holds its file.
        QTest::addColumn<int>("removed");
        QTest::addColumn<bool>("stops");
        QTest::newRow("playing entry") << false << 0 << true;
        QTest::newRow("paused entry") << true << 0 << true;
        QTest::newRow("another entry") << false << 1 << false;
    }

    void removingThePlayingEntryStops()
    {
        QFETCH(bool, paused);
        QFETCH(int, removed);
        QFETCH(bool, stops);
        Controllers c;
        const QString playing = c.WriteWav("playing.wav");
        c.lists.AddFileEntry(playing);
        c.lists.AddFileEntry(c.WriteWav("other.wav"));
        const InputListModel& list = c.lists.InputModel();
        QSignalSpy told(&c.player, &PlayerController::NowPlaying);
        c.lists.SelectOnly(0);
        c.player.Play();  // the last selected entry
        QCOMPARE(told.last().at(0).toString(), QStringLiteral("Playing: playing.wav"));
        if (paused)
            c.player.Pause();
        // Moving the selection to the other entry must not disturb what plays; only the deletion
        // may, and only when it takes the playing entry.
        c.lists.SelectOnly(removed);
        c.lists.DeleteSelection();
        QCOMPARE(list.rowCount(), 1);
        QCOMPARE(c.player.Player()->GetState() == FilePlayer::PlayerStopped, stops);
        // Stopping also lets go of the file: the player's file and the list's playing path both
        // become empty. When the other entry goes, both still name playing.wav.
        QCOMPARE(c.player.Player()->GetFile(), stops ? QString() : playing);
        QCOMPARE(list.PlayingPath(), stops ? QString() : playing);
        if (stops)
            QCOMPARE(told.last().at(0).toString(), QStringLiteral("Stopped"));
        // In the "another entry" case the player is still going here, so it is stopped before the
        // controllers are destroyed.
        c.player.Stop();
    }
};

// The Q_OBJECT class is defined in this source file, so the moc output has to be included below
// it.
WENDRAKE_THREADED_TEST(ControllerTest)
#include "controller_test.moc"
