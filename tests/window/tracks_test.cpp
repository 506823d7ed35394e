// An album image and its CUE sheet in the window: listed as the sheet's tracks, however the sheet
// comes in (added, dropped, found in a folder), each converted to a file of its own, and the
// image removed as an original only once every track of it converted.
#include "core/audio/audio_source_reader.h"
#include "core/batch/batch_model.h"
#include "core/settings/output_options.h"
#include "support/flac_writer.h"
#include "support/test_main.h"
#include "ui/main/conversion_controller.h"
#include "ui/main/input_list_model.h"
#include "ui/main/list_controller.h"
#include "ui/main/output_list_model.h"
#include "ui/skin/skin_list_view.h"
#include "window_fixture.h"

#include <QAccessible>
#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace test;

namespace {

constexpr int kRate = 8000;
constexpr int kSeconds = 9;

// Three tracks of a 9-second image, with a pregap before the second (it ends the first).
const QByteArray kSheet =
    "PERFORMER \"Band\"\nTITLE \"Split\"\nFILE \"image.wav\" WAVE\n"
    " TRACK 01 AUDIO\n  TITLE \"One\"\n  INDEX 01 00:00:00\n"
    " TRACK 02 AUDIO\n  TITLE \"Two\"\n  INDEX 00 00:02:00\n  INDEX 01 00:02:40\n"
    " TRACK 03 AUDIO\n  INDEX 01 00:05:74\n";

// The sheet and its image in folder; the sheet's path.
QString WriteAlbum(const QString& folder)
{
    if (!QDir().mkpath(folder) || !WriteBytes(folder + "/image.wav", MakeWav(Tone(440, kRate, 1, kSeconds)))
        || !WriteBytes(folder + "/album.cue", kSheet))
        return {};
    return folder + "/album.cue";
}

int64_t FramesOf(const QString& path)
{
    platform::AudioSourceReader reader;
    return reader.Open(path) ? reader.Frames() : -1;
}

// Every row converted to FLAC into the fixture's out/ folder; whether the job ended.
bool ConvertAllToFlac(WindowFixture& f)
{
    f.dialog->InputList()->selectAll();
    f.conversions.EncoderConfig().outputFormat = 1;  // FLAC
    f.conversions.OutputOptions().SetOutputOpt(kOutputToFolder);
    f.conversions.OutputOptions().SetOutputPath(f.Folder() + "/out");
    f.conversions.WavToMp3();
    return WaitForJob(*f.dialog);
}

}  // namespace

class TracksTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One row per track, named as its target is without a naming pattern ("Track" without a
    // title), with its own length; each reads the image.
    void aSheetListsAsItsTracks()
    {
        WindowFixture f;
        const QString sheet = WriteAlbum(f.Folder());
        QVERIFY(!sheet.isEmpty());
        QCOMPARE(f.lists.AddFileEntry(sheet), 2);
        const InputListModel& model = f.lists.InputModel();
        QCOMPARE(Names(model), (QStringList{"01 - One", "02 - Two", "03 - Track"}));
        // 2.53 s, 3.45 s (its pregap is the first track's) and 3.01 s.
        QCOMPARE((QStringList{CellText(model, 0, 2), CellText(model, 1, 2), CellText(model, 2, 2)}),
                 (QStringList{"00:02", "00:03", "00:03"}));
        const QString image = f.Folder() + "/image.wav";
        QCOMPARE(EntryPaths(model), (QStringList{image, image, image}));
        // Its tooltip tells the track, not the image's size and time.
        QCOMPARE(RowData(model, 1, Qt::ToolTipRole).toString(),
                 QStringLiteral("%1 (track 2)\nCut from %2, 00:02 to 00:05").arg(sheet, image));
        QCOMPARE(RowData(model, 2, Qt::ToolTipRole).toString(),
                 QStringLiteral("%1 (track 3)\nCut from %2, 00:05 to its end").arg(sheet, image));
        QVERIFY(f.messages->Texts().isEmpty());

        // Listed already: said once for the sheet, and nothing is listed twice.
        QCOMPARE(f.lists.AddFileEntry(sheet), -1);
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(f.messages->Texts(),
                 QStringList{QStringLiteral("The file %1 is already in the list.").arg(sheet)});
    }

    // A row shows the title as the sheet has it, as plain text with its control codes made
    // visible; the file it converts to is named safely for a file system.
    void aTrackRowShowsTheSheetsTitle()
    {
        WindowFixture f;
        QVERIFY(WriteBytes(f.Folder() + "/image.wav", MakeWav(Tone(440, kRate, 1, 4))));
        QVERIFY(WriteBytes(f.Folder() + "/album.cue",
                           "FILE \"image.wav\" WAVE\n TRACK 01 AUDIO\n  TITLE \"Middle: Part\"\n  INDEX 01 00:00:00\n"
                           " TRACK 02 AUDIO\n  TITLE \"<b>Bold</b> \x1b[31mred\"\n  INDEX 01 00:02:00\n"));
        QCOMPARE(f.lists.AddFileEntry(f.Folder() + "/album.cue"), 1);
        QCOMPARE(Names(f.lists.InputModel()),
                 (QStringList{"01 - Middle: Part", QStringLiteral("02 - <b>Bold</b> \x1b[31mred")}));
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(f.dialog->InputList());
        QVERIFY(list && list->tableInterface());
        QCOMPARE(list->tableInterface()->cellAt(1, 0)->text(QAccessible::Name),
                 QStringLiteral("02 - <b>Bold</b> \\x1b[31mred"));
        QVERIFY(ConvertAllToFlac(f));
        QCOMPARE(QDir(f.Folder() + "/out").entryList(QDir::Files, QDir::Name),
                 (QStringList{"01 - Middle_ Part.flac", "02 - _b_Bold__b_ _[31mred.flac"}));
    }

    void aSheetThatCannotBeUsedIsRefusedWithItsReason()
    {
        WindowFixture f;
        const QString sheet = f.Folder() + "/lost.cue";
        QVERIFY(WriteBytes(sheet, "FILE \"gone.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"));
        QCOMPARE(f.lists.AddFileEntry(sheet), -1);
        QCOMPARE(f.lists.InputModel().rowCount(), 0);
        QCOMPARE(f.messages->Texts(),
                 QStringList{
                     QStringLiteral("%1 cannot be split into its tracks: the file it names, %2, is missing")
                         .arg(sheet, f.Folder() + "/gone.wav")});
    }

    // Dropped or chosen in the Add dialog, a sheet comes in as its tracks.
    void aSheetDroppedOrAddedListsAsItsTracks_data()
    {
        QTest::addColumn<bool>("drop");
        QTest::newRow("dropped") << true;
        QTest::newRow("added") << false;
    }
    void aSheetDroppedOrAddedListsAsItsTracks()
    {
        QFETCH(bool, drop);
        WindowFixture f;
        const QString sheet = WriteAlbum(f.Folder());
        QVERIFY(!sheet.isEmpty());
        if (drop) {
            Drop(f.dialog->InputList(), {sheet});
            QTRY_COMPARE(f.lists.InputModel().rowCount(), 3);
        } else {
            f.AnswerOpenFiles({sheet});
            f.lists.AddFiles();
        }
        QCOMPARE(Names(f.lists.InputModel()), (QStringList{"01 - One", "02 - Two", "03 - Track"}));
        QCOMPARE(SelectedRowList(f.dialog->InputList()), QList<int>{2});
        QVERIFY(f.messages->Texts().isEmpty());
    }

    // A folder lists its sheet's tracks in the sheet's place, and the image the sheet cuts is
    // not listed whole besides.
    void aFolderListsItsSheetsTracksAndNotTheirImage()
    {
        WindowFixture f;
        const QString root = f.Folder() + "/music";
        QVERIFY(!WriteAlbum(root + "/album").isEmpty());
        QVERIFY(WriteBytes(root + "/album/bonus.wav", MakeWav(Tone(440, kRate, 1, 0.2))));
        QVERIFY(WriteBytes(root + "/single.wav", MakeWav(Tone(440, kRate, 1, 0.2))));
        // A FLAC that carries its own sheet of two tracks.
        FlacFormat format;
        format.rate = kRate;
        format.channels = 1;
        format.comments = {{"CUESHEET",
                            "FILE \"live.flac\" WAVE\n TRACK 01 AUDIO\n  TITLE \"Intro\"\n"
                            "  INDEX 01 00:00:00\n TRACK 02 AUDIO\n  TITLE \"Encore\"\n"
                            "  INDEX 01 00:01:00\n"}};
        QVERIFY(WriteFlac(root + "/live.flac", FlacTone(440, format, 2 * kRate, 0.3), format));
        f.lists.OpenFiles({root});
        QTRY_VERIFY(!f.lists.ListingFolders());
        QCOMPARE(Names(f.lists.InputModel()), (QStringList{"01 - One", "02 - Two", "03 - Track", "bonus.wav",
                                                           "01 - Intro", "02 - Encore", "single.wav"}));
        QVERIFY(f.messages->Texts().isEmpty());
    }

    // A sheet found in a folder that cannot be split loses nothing: the file it names is listed
    // whole, and so is a FLAC whose own sheet cannot be used; one box tells them both.
    void aFolderListsWholeWhatItsSheetsCannotSplit()
    {
        WindowFixture f;
        const QString root = f.Folder() + "/music";
        QVERIFY(QDir().mkpath(root));
        QVERIFY(WriteBytes(root + "/stray.wav", MakeWav(Tone(440, kRate, 1, 1))));
        QVERIFY(WriteBytes(root + "/past.cue", "FILE \"stray.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
                                               " TRACK 02 AUDIO\n  INDEX 01 00:30:00\n"));
        FlacFormat format;
        format.rate = kRate;
        format.channels = 1;
        format.comments = {{"CUESHEET", "FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
                                        "FILE \"b.wav\" WAVE\n TRACK 02 AUDIO\n  INDEX 01 00:00:00\n"}};
        QVERIFY(WriteFlac(root + "/two.flac", FlacTone(440, format, kRate, 0.3), format));
        f.lists.OpenFiles({root});
        QTRY_VERIFY(!f.lists.ListingFolders());
        QCOMPARE(Names(f.lists.InputModel()), (QStringList{"stray.wav", "two.flac"}));
        const QStringList texts = f.messages->Texts();
        QCOMPARE(texts.size(), 1);
        QVERIFY2(texts.front().startsWith("Not split into tracks, so the files they name are listed whole:\n"),
                 qPrintable(texts.front()));
        QVERIFY2(texts.front().contains(root + "/past.cue: track 2 is cut at 00:30:00"), qPrintable(texts.front()));
        QVERIFY2(texts.front().contains(root + "/two.flac: its CUESHEET tag names more than one file"),
                 qPrintable(texts.front()));
    }

    // Each track becomes a file of the chosen format, and their lengths add up to the image's.
    void eachTrackConvertsToAFileOfItsOwn()
    {
        WindowFixture f;
        QVERIFY(f.lists.AddFileEntry(WriteAlbum(f.Folder())) >= 0);
        QVERIFY(ConvertAllToFlac(f));
        QCOMPARE(QDir(f.Folder() + "/out").entryList(QDir::Files, QDir::Name),
                 (QStringList{"01 - One.flac", "02 - Two.flac", "03 - Track.flac"}));
        int64_t total = 0;
        for (const char* name : {"01 - One.flac", "02 - Two.flac", "03 - Track.flac"})
            total += FramesOf(f.Folder() + "/out/" + QLatin1String(name));
        QCOMPARE(total, int64_t(kSeconds * kRate));
        QCOMPARE(f.lists.OutputModel().rowCount(), 3);
    }

    // "Delete original file(s)" takes the image only when the batch converted every track of it;
    // otherwise it stays, its tracks' rows saying why.
    void theImageGoesOnlyWhenEveryTrackConverted_data()
    {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<bool>("gone");
        QTest::newRow("every track") << QList<int>{0, 1, 2} << true;
        QTest::newRow("two of three") << QList<int>{0, 2} << false;
    }
    void theImageGoesOnlyWhenEveryTrackConverted()
    {
        QFETCH(QList<int>, rows);
        QFETCH(bool, gone);
        WindowFixture f;
        QVERIFY(f.lists.AddFileEntry(WriteAlbum(f.Folder())) >= 0);
        Select(f.dialog->InputList(), rows);
        f.conversions.OutputOptions().SetOutputOpt(kOutputToFolder);
        f.conversions.OutputOptions().SetOutputPath(f.Folder() + "/out");
        f.conversions.OutputOptions().SetDeleteOriginal(1);
        f.conversions.WavToMp3();
        QVERIFY(WaitForJob(*f.dialog));
        QCOMPARE(f.lists.Batch().Counts().converted, int(rows.size()));
        const QString image = f.Folder() + "/image.wav";
        QCOMPARE(!QFileInfo::exists(image), gone);
        QVERIFY(QFileInfo::exists(f.Folder() + "/album.cue"));  // the sheet is no original
        if (gone) {
            QCOMPARE(f.lists.InputModel().rowCount(), 0);
            return;
        }
        QCOMPARE(f.lists.InputModel().rowCount(), 3);
        QVERIFY2(
            f.messages->Texts().contains("Kept 1 original: not every track of an album image converted."),
            qPrintable(f.messages->Texts().join('|')));
        const QString status = RowData(f.lists.InputModel(), 0, Qt::AccessibleDescriptionRole).toString();
        QVERIFY2(
            status.endsWith("The original was kept: it is an album image, and only 2 of its 3 tracks were "
                            "converted"),
            qPrintable(status));
    }
};

WENDRAKE_THREADED_TEST(TracksTest)
#include "tracks_test.moc"
