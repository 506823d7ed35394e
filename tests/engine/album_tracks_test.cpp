// Album images as lists hold them: each track named and timed from its sheet, the images a sheet
// beside them cuts known as such, and an image removed as an original only once every track of
// it converted and checks out.
#include "core/batch/folder_sheets.h"
#include "core/batch/folder_sources.h"
#include "core/batch/listed_tracks.h"
#include "core/batch/targets.h"
#include "core/convert/original_removal.h"
#include "core/io/output_file.h"
#include "support/audio.h"
#include "support/flac_writer.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <FLAC/metadata.h>

#include <cstdio>
#include <filesystem>
#include <memory>

using namespace test;

namespace {

constexpr int kRate = 8000;

QString Path(const QString& name)
{
    return TestHome() + "/album-tracks/" + name;
}

bool WriteTone(const QString& path, double seconds)
{
    return WriteBytes(path, MakeWav(Tone(440, kRate, 1, seconds)));
}

// Two images on one sheet: two tracks of a.wav (6 s), one of b.wav (3 s).
const QByteArray kTwoImages =
    "TITLE \"Pair\"\nFILE \"a.wav\" WAVE\n"
    " TRACK 01 AUDIO\n  TITLE \"First\"\n  INDEX 01 00:00:00\n"
    " TRACK 02 AUDIO\n  INDEX 01 00:04:00\n"
    "FILE \"b.wav\" WAVE\n"
    " TRACK 03 AUDIO\n  TITLE \"Third\"\n  INDEX 01 00:00:00\n";

// Appends a CD's CUESHEET block to a FLAC file: audio tracks starting at starts (samples), and
// the lead-out at end; the track numbered n gets the ISRC USRC1760000n.
bool AppendCueSheetBlock(const QString& flac, const std::vector<uint64_t>& starts, uint64_t end)
{
    FLAC__StreamMetadata* block = FLAC__metadata_object_new(FLAC__METADATA_TYPE_CUESHEET);
    if (!block)
        return false;
    block->data.cue_sheet.is_cd = true;
    block->data.cue_sheet.lead_in = 2 * 44100;
    for (unsigned i = 0; i <= starts.size(); ++i) {
        const bool leadOut = i == starts.size();
        if (!FLAC__metadata_object_cuesheet_insert_blank_track(block, i)) {
            FLAC__metadata_object_delete(block);
            return false;
        }
        FLAC__StreamMetadata_CueSheet_Track& track = block->data.cue_sheet.tracks[i];
        track.offset = leadOut ? end : starts[i];
        track.number = leadOut ? 170 : FLAC__byte(i + 1);
        track.type = 0;
        if (!leadOut) {
            std::snprintf(track.isrc, sizeof track.isrc, "USRC1760000%u", i + 1);
            FLAC__metadata_object_cuesheet_track_insert_blank_index(block, i, 0);
            block->data.cue_sheet.tracks[i].indices[0].number = 1;
        }
    }
    const std::unique_ptr<FLAC__Metadata_Chain, decltype(&FLAC__metadata_chain_delete)> chain(
        FLAC__metadata_chain_new(), &FLAC__metadata_chain_delete);
    const std::unique_ptr<FLAC__Metadata_Iterator, decltype(&FLAC__metadata_iterator_delete)> it(
        FLAC__metadata_iterator_new(), &FLAC__metadata_iterator_delete);
    if (!chain || !it || !FLAC__metadata_chain_read(chain.get(), QFile::encodeName(flac).constData())) {
        FLAC__metadata_object_delete(block);
        return false;
    }
    FLAC__metadata_iterator_init(it.get(), chain.get());
    while (FLAC__metadata_iterator_next(it.get()))
        ;
    if (!FLAC__metadata_iterator_insert_block_after(it.get(), block)) {  // the chain owns it now
        FLAC__metadata_object_delete(block);
        return false;
    }
    return FLAC__metadata_chain_write(chain.get(), true, false);
}

// A converted track as the batch records it: its target written now, the image read as it is.
ConvertedSource Converted(const std::shared_ptr<const CueTrack>& track, const QString& target, double seconds)
{
    if (!WriteTone(target, seconds))
        return {};
    ConvertedSource converted{track->file, target, platform::IdentityOf(target), Result<void>::Done()};
    converted.read = platform::IdentityOf(track->file);
    converted.cutShort = QString();
    converted.track = track;
    return converted;
}

}  // namespace

class AlbumTracksTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        std::filesystem::remove_all(QFile::encodeName(Path({})).toStdString());
        QVERIFY(QDir().mkpath(Path({})));
    }

    // Named as their targets are without a pattern, timed by their own cut points, sized by
    // their share of their image, and each knows how many tracks its image holds.
    void aSheetListsAsItsTracks()
    {
        QVERIFY(WriteTone(Path("a.wav"), 6));
        QVERIFY(WriteTone(Path("b.wav"), 3));
        QVERIFY(WriteBytes(Path("pair.cue"), kTwoImages));
        const auto tracks = ListedTracksOf(Path("pair.cue"));
        QVERIFY(tracks);
        QVERIFY2(*tracks, qPrintable(tracks->Reason()));
        const std::vector<ListedTrack>& listed = **tracks;
        QCOMPARE(listed.size(), size_t(3));
        QCOMPARE(listed[0].name, QStringLiteral("01 - First"));
        QCOMPARE(listed[1].name, QStringLiteral("02 - Track"));
        QCOMPARE(listed[2].name, QStringLiteral("03 - Third"));
        QCOMPARE(listed[1].listedAs, Path("pair.cue") + " (track 2)");
        QCOMPARE((std::vector<int64_t>{listed[0].seconds, listed[1].seconds, listed[2].seconds}),
                 (std::vector<int64_t>{4, 2, 3}));
        const int64_t aBytes = QFileInfo(Path("a.wav")).size();
        QVERIFY(std::abs(listed[0].bytes - aBytes * 2 / 3) <= 1);
        QCOMPARE(listed[2].bytes, QFileInfo(Path("b.wav")).size());
        QCOMPARE((std::vector<int>{listed[0].track->imageTracks, listed[1].track->imageTracks,
                                   listed[2].track->imageTracks}),
                 (std::vector<int>{2, 2, 1}));
    }

    // A list shows the title as the sheet has it; only the file it converts to is named safely
    // for a file system.
    void aTrackIsShownByItsTitleAndItsFileNamedSafely_data()
    {
        QTest::addColumn<QByteArray>("title");  // as the sheet writes it
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("file");
        QTest::newRow("a colon") << QByteArray("Middle: Part") << "02 - Middle: Part" << "02 - Middle_ Part.mp3";
        QTest::newRow("a slash") << QByteArray("AC/DC") << "02 - AC/DC" << "02 - AC_DC.mp3";
        QTest::newRow("a trailing dot") << QByteArray("R.E.M.") << "02 - R.E.M." << "02 - R.E.M_.mp3";
        QTest::newRow("markup") << QByteArray("<b>Bold</b>") << "02 - <b>Bold</b>" << "02 - _b_Bold__b_.mp3";
        QTest::newRow("no title") << QByteArray() << "02 - Track" << "02 - Track.mp3";
    }
    void aTrackIsShownByItsTitleAndItsFileNamedSafely()
    {
        QFETCH(QByteArray, title);
        QFETCH(QString, shown);
        QFETCH(QString, file);
        QVERIFY(WriteTone(Path("a.wav"), 4));
        QByteArray sheet = "FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n  TITLE \"One\"\n  INDEX 01 00:00:00\n"
                           " TRACK 02 AUDIO\n";
        if (!title.isEmpty())
            sheet += "  TITLE \"" + title + "\"\n";
        QVERIFY(WriteBytes(Path("titles.cue"), sheet + "  INDEX 01 00:02:00\n"));
        const auto tracks = ListedTracksOf(Path("titles.cue"));
        QVERIFY(tracks);
        QVERIFY2(*tracks, qPrintable(tracks->Reason()));
        const ListedTrack& listed = (**tracks)[1];
        QCOMPARE(listed.name, shown);
        RunNotes notes;
        QCOMPARE(TrackTargetName(*listed.track, Conversion::ToMp3, QString(), notes), std::optional<QString>(file));
        QVERIFY(notes.empty());
    }

    // A FLAC rip that carries its CD's CUESHEET block (cut points, no titles): its tracks, cut
    // from the file itself; the block is found past a large picture before it.
    void aFlacsOwnCueSheetBlockListsAsItsTracks()
    {
        const QString flac = Path("rip.flac");
        FlacFormat format;
        format.cover = QByteArray(512 * 1024, 'p');
        QVERIFY(WriteFlac(flac, std::vector<int32_t>(size_t(9 * 44100 * 2), 7), format));
        QVERIFY(AppendCueSheetBlock(flac, {0, 3 * 44100, 6 * 44100}, 9 * 44100));
        const auto tracks = ListedTracksOf(flac);
        QVERIFY(tracks);
        QVERIFY2(*tracks, qPrintable(tracks->Reason()));
        QCOMPARE((*tracks)->size(), size_t(3));
        for (const ListedTrack& listed : **tracks) {
            QCOMPARE(listed.track->file, flac);
            QCOMPARE(listed.seconds, int64_t(3));
            QCOMPARE(listed.track->imageTracks, 3);
        }
        QCOMPARE((**tracks)[1].name, QStringLiteral("02 - Track"));
        QCOMPARE((**tracks)[1].track->tags.value("ISRC").value(0), QStringLiteral("USRC17600002"));
    }

    void aFileWithoutASheetListsAsItself()
    {
        QVERIFY(WriteTone(Path("plain.wav"), 1));
        QVERIFY(!ListedTracksOf(Path("plain.wav")));
    }

    // The images a usable sheet in their folder cuts, and no other file; a sheet that cannot be
    // used covers nothing, and says why.
    void aFolderKnowsTheImagesItsSheetsCut()
    {
        QVERIFY(WriteTone(Path("a.wav"), 6));
        QVERIFY(WriteTone(Path("b.wav"), 3));
        QVERIFY(WriteTone(Path("other.wav"), 1));
        QVERIFY(WriteBytes(Path("pair.cue"), kTwoImages));
        QVERIFY(QDir().mkpath(Path("sub")));
        QVERIFY(WriteTone(Path("sub/c.wav"), 1));
        QVERIFY(WriteBytes(Path("sub/broken.CUE"),
                           "FILE \"gone.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"));
        FolderSheets sheets;
        QVERIFY(sheets.IsImageOfSheet(Path("a.wav")));
        QVERIFY(!sheets.IsImageOfSheet(Path("other.wav")));
        QVERIFY(!sheets.IsImageOfSheet(Path("sub/c.wav")));
        const Result<std::vector<ListedTrack>> broken = sheets.TracksOf(Path("sub/broken.CUE"));
        QVERIFY(!broken);
        QVERIFY2(broken.Reason().contains("gone.wav"), qPrintable(broken.Reason()));
        // Back in the folder it left: its sheet is read again, and still cuts the same images.
        QVERIFY(sheets.IsImageOfSheet(Path("b.wav")));
        QCOMPARE(sheets.TracksOf(Path("pair.cue"))->size(), size_t(3));
    }

    // A folder lists a sheet as its tracks in the sheet's place and never its images whole; a
    // direction that does not take the images leaves the tracks out as it would leave them.
    void aFolderListsItsSheetInPlaceOfItsImages_data()
    {
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("to FLAC") << int(ConvertTo::Flac)
                                 << QStringList{Path("other.wav"), Path("pair.cue") + " 3 tracks"};
        QTest::newRow("to WAV, which takes no WAV") << int(ConvertTo::Wav) << QStringList{};
    }
    void aFolderListsItsSheetInPlaceOfItsImages()
    {
        QFETCH(int, to);
        QFETCH(QStringList, listed);
        QVERIFY(WriteTone(Path("a.wav"), 6));
        QVERIFY(WriteTone(Path("b.wav"), 3));
        QVERIFY(WriteTone(Path("other.wav"), 1));
        QVERIFY(WriteBytes(Path("pair.cue"), kTwoImages));
        QStringList seen;
        QStringList unsplit;
        QVERIFY(WalkFolderSources(
            {Path({}), ConvertTo(to), {}, false, nullptr, nullptr},
            {[&](FolderSource source) {
                 seen << (source.tracks.empty()
                              ? source.found.path
                              : QStringLiteral("%1 %2 tracks").arg(source.found.path).arg(source.tracks.size()));
             },
             [&](SearchProblem problem) { unsplit << problem.shownPath; },
             [&](SearchProblem sheet) { unsplit << sheet.shownPath; }}));
        QCOMPARE(seen, listed);
        QCOMPARE(unsplit, QStringList{});
    }

    // The image goes with its last track, and only when every track of it came out whole.
    void theImageGoesOnlyWithEveryTrack_data()
    {
        QTest::addColumn<QString>("spoil");
        QTest::addColumn<QString>("kept");
        QTest::newRow("every track converted") << ""
                                               << "";
        QTest::newRow("a track left out")
            << "leave out"
            << "it is an album image, and only 1 of its 2 tracks were converted";
        QTest::newRow("a track's output replaced since") << "replace"
                                                         << "is not the file its conversion wrote";
        QTest::newRow("a track's output too short") << "short"
                                                    << "plays 0.500 s, the original 2.000 s";
        QTest::newRow("the image changed since") << "touch"
                                                 << "it changed during the batch";
    }
    void theImageGoesOnlyWithEveryTrack()
    {
        QFETCH(QString, spoil);
        QFETCH(QString, kept);
        QVERIFY(WriteTone(Path("a.wav"), 6));
        QVERIFY(WriteTone(Path("b.wav"), 3));
        QVERIFY(WriteBytes(Path("pair.cue"), kTwoImages));
        const auto tracks = ListedTracksOf(Path("pair.cue"));
        QVERIFY(tracks && *tracks);
        const std::vector<ListedTrack>& listed = **tracks;
        std::vector<ConvertedSource> converted{Converted(listed[0].track, Path("one.wav"), 4)};
        if (spoil != "leave out")
            converted.push_back(Converted(listed[1].track, Path("two.wav"), spoil == "short" ? 0.5 : 2));
        if (spoil == "short")
            converted.back().targetCheck.reset();  // checked when the image is to go
        if (spoil == "replace")
            QVERIFY(WriteTone(Path("two.wav"), 2.5));  // another file, of another size, in its place
        if (spoil == "touch")
            QVERIFY(WriteTone(Path("a.wav"), 6.5));  // longer: another size
        std::vector<const ConvertedSource*> records;
        for (const ConvertedSource& record : converted)
            records.push_back(&record);
        const RemovalResult result = DeleteConvertedImage(records, OriginalRemoval::Permanently);
        QCOMPARE(result.source, Path("a.wav"));
        QCOMPARE(result.gone, kept.isEmpty());
        QCOMPARE(QFileInfo::exists(Path("a.wav")), !kept.isEmpty());
        QVERIFY2(result.keptBecause.contains(kept), qPrintable(result.keptBecause));
        QVERIFY(QFileInfo::exists(Path("b.wav")));  // the sheet's other image is not this one
    }

    // Two sheets of one image number their own cuts: tracks of both go only when, together,
    // they leave no part of the image out, however many of them there are.
    void tracksOfTwoSheetsOfOneImage_data()
    {
        QTest::addColumn<QStringList>("taken");  // sheet and track number of each converted one
        QTest::addColumn<bool>("gone");
        QTest::newRow("the last part in neither's output") << QStringList{"halves 1", "thirds 1", "thirds 2"} << false;
        QTest::newRow("one's start and the other's end") << QStringList{"halves 1", "thirds 3"} << true;
    }
    void tracksOfTwoSheetsOfOneImage()
    {
        QFETCH(QStringList, taken);
        QFETCH(bool, gone);
        QVERIFY(WriteTone(Path("a.wav"), 6));
        QVERIFY(WriteBytes(Path("halves.cue"), "FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
                                               " TRACK 02 AUDIO\n  INDEX 01 00:04:00\n"));
        QVERIFY(WriteBytes(Path("thirds.cue"), "FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
                                               " TRACK 02 AUDIO\n  INDEX 01 00:02:00\n"
                                               " TRACK 03 AUDIO\n  INDEX 01 00:04:00\n"));
        std::vector<ConvertedSource> converted;
        for (const QString& one : taken) {
            const QStringList words = one.split(' ');
            const auto tracks = ListedTracksOf(Path(words[0] + ".cue"));
            QVERIFY(tracks && *tracks);
            const ListedTrack& listed = (**tracks)[size_t(words[1].toInt() - 1)];
            const int64_t end = listed.track->end < 0 ? 6 * kCueFramesPerSecond : listed.track->end;
            converted.push_back(Converted(listed.track, Path(words.join('-') + ".wav"),
                                          double(end - listed.track->start) / kCueFramesPerSecond));
        }
        std::vector<const ConvertedSource*> records;
        for (const ConvertedSource& record : converted)
            records.push_back(&record);
        const RemovalResult result = DeleteConvertedImage(records, OriginalRemoval::Permanently);
        QCOMPARE(result.gone, gone);
        QCOMPARE(QFileInfo::exists(Path("a.wav")), !gone);
        if (!gone)
            QVERIFY2(result.keptBecause.contains("leave a part of it out"), qPrintable(result.keptBecause));
    }
};

WENDRAKE_TEST(AlbumTracksTest)
#include "album_tracks_test.moc"
