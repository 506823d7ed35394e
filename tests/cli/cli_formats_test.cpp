// convert --to flac|opus|ogg|wav end to end: a tagged FLAC with a front cover becomes files their
// reference tools accept, its title carried; bad format flags are usage errors.
#include "cli_process.h"

#include "core/tags/tag_transfer.h"
#include "support/audio.h"
#include "support/flac_writer.h"
#include "support/test_main.h"

#include <QDir>
#include <QProcess>
#include <QTest>

#include <FLAC/metadata.h>

#include <cmath>
#include <filesystem>

using namespace test;

namespace {

// A whole 1×1 PNG: opusinfo checks the pictures it finds.
const QByteArray kPng(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x02"
    "\x00\x00\x00\x90\x77\x53\xde\x00\x00\x00\x0c\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\x00\x00\x03\x01\x01"
    "\x00\xc9\xfe\x92\xef\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    69);

QString Root()
{
    return TestHome() + "/cli-formats";
}

// The total samples a FLAC file's STREAMINFO states.
int64_t FlacSamples(const QString& path)
{
    FLAC__StreamMetadata info;
    if (!FLAC__metadata_get_streaminfo(QFile::encodeName(path).constData(), &info))
        return -1;
    return int64_t(info.data.stream_info.total_samples);
}

// A 9-second image and a sheet of three tracks, with a pregap before the second.
bool WriteAlbum()
{
    std::vector<int32_t> samples(size_t(9 * 44100 * 2));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int32_t(i % 20000) - 10000;
    return WriteFlac(Root() + "/image.flac", samples, FlacFormat{})
           && WriteBytes(Root() + "/album.cue",
                         "TITLE \"Split\"\nFILE \"image.flac\" WAVE\n"
                         " TRACK 01 AUDIO\n  TITLE \"One\"\n  INDEX 01 00:00:00\n"
                         " TRACK 02 AUDIO\n  TITLE \"Two\"\n  INDEX 00 00:02:00\n  INDEX 01 00:02:40\n"
                         " TRACK 03 AUDIO\n  TITLE \"Three\"\n  INDEX 01 00:05:74\n");
}

}  // namespace

class CliFormatsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        std::filesystem::remove_all(QFile::encodeName(Root()).toStdString());
        QVERIFY(QDir().mkpath(Root()));
        FlacFormat format;
        format.comments = {{"TITLE", "Night Drive"}, {"ARTIST", "Band"}};
        format.cover = kPng;
        std::vector<int32_t> samples;
        for (int i = 0; i < 44100; ++i)
            for (int c = 0; c < 2; ++c)
                samples.push_back(int32_t(std::lround(9000 * std::sin(i * 0.05 * (c + 1)))));
        QVERIFY(WriteFlac(Root() + "/song.flac", samples, format));
    }

    void eachFormatIsAcceptedByItsToolWithTheTitle_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("toolArgs");
        QTest::newRow("flac") << "flac" << "flac" << QStringList{"-t", "-s"};
        QTest::newRow("opus") << "opus" << "opusinfo" << QStringList{};
        QTest::newRow("ogg") << "ogg" << "ogginfo" << QStringList{};
        QTest::newRow("wav") << "wav" << "" << QStringList{};
    }
    void eachFormatIsAcceptedByItsToolWithTheTitle()
    {
        QFETCH(QString, format);
        QFETCH(QString, tool);
        QFETCH(QStringList, toolArgs);
        // FLAC to FLAC is encoded again when asked; otherwise it would be a copy.
        QStringList args{"convert", "--to", format, "--output-dir", Root() + "/out", Root() + "/song.flac"};
        if (format == QLatin1String("flac"))
            args << "--reencode" << "--flac-level" << "8";
        const CliResult r = Cli(args);
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QByteArray("1 converted, 0 failed, 0 skipped\n"));
        const QString target = Root() + "/out/song." + format;
        QVERIFY(QFileInfo::exists(target));
        const CarriedTags tags = ReadCarriedTags(target);
        QCOMPARE(tags.Text(QStringLiteral("TITLE")), QStringLiteral("Night Drive"));
        QVERIFY(!tags.cover.isEmpty());
        if (!tool.isEmpty())
            if (const auto verdict = ToolExit(tool, toolArgs << target))
                QCOMPARE(*verdict, 0);
    }

    // info gives a lossless file's depth once, and none for a lossy one, which has no bits a sample.
    void infoSaysEachKind_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("kind");
        QTest::newRow("flac") << "flac"
                              << QByteArray("  Kind: FLAC, 16 bit FLAC, 44100 Hz, 2 channels\n");
        QTest::newRow("opus") << "opus" << QByteArray("  Kind: Ogg, Opus, 48000 Hz, 2 channels\n");
        QTest::newRow("ogg") << "ogg" << QByteArray("  Kind: Ogg, Vorbis, 44100 Hz, 2 channels\n");
    }
    void infoSaysEachKind()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, kind);
        QString target = Root() + "/song.flac";
        if (format != QLatin1String("flac")) {
            QCOMPARE(Cli({"convert", "--to", format, "--output-dir", Root() + "/out", target}).exitCode, 0);
            target = Root() + "/out/song." + format;
        }
        const CliResult r = Cli({"info", target});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains("\n" + kind), r.out.constData());
    }

    void aFlacAskedForFlacIsCopied()
    {
        const CliResult r = Cli({"convert", "--to", "flac", "--output-dir", Root() + "/out", Root() + "/song.flac"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(ReadBytes(Root() + "/out/song.flac"), ReadBytes(Root() + "/song.flac"));
        QVERIFY(r.err.contains("copied as it is: it is FLAC already"));
    }

    // A 9-second image and a sheet of three tracks: three files named from the sheet, whose
    // lengths add up to the image's exactly; with every track converted, --delete-originals
    // takes the image.
    void aSheetSplitsItsImageIntoTracks()
    {
        QVERIFY(WriteAlbum());
        const CliResult r = Cli({"convert", "--to", "flac", "--delete-originals", "--output-dir", Root() + "/out",
                                 Root() + "/album.cue"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QByteArray("3 converted, 0 failed, 0 skipped\n"));
        QCOMPARE(FilesBelow(Root() + "/out"), (QStringList{"01 - One.flac", "02 - Two.flac", "03 - Three.flac"}));
        int64_t total = 0;
        for (const char* name : {"01 - One.flac", "02 - Two.flac", "03 - Three.flac"}) {
            const QString track = Root() + "/out/" + name;
            QVERIFY(FlacSamples(track) > 0);
            total += FlacSamples(track);
            if (const auto verdict = ToolExit("flac", {"-t", "-s", track}))
                QCOMPARE(*verdict, 0);
        }
        QCOMPARE(total, int64_t(9 * 44100));
        QCOMPARE(FlacSamples(Root() + "/out/02 - Two.flac"), int64_t(5 * 44100 + 74 * 588 - (2 * 44100 + 40 * 588)));
        QVERIFY(!QFileInfo::exists(Root() + "/image.flac"));  // in the Trash, with all of it converted
        const CarriedTags two = ReadCarriedTags(Root() + "/out/02 - Two.flac");
        QCOMPARE(two.Text("ALBUM"), QStringLiteral("Split"));
        // The tracks of an image are one album: each gets the album's gain beside its own.
        QVERIFY(!two.Text("REPLAYGAIN_ALBUM_GAIN").isEmpty());
        QVERIFY(!two.Text("REPLAYGAIN_TRACK_GAIN").isEmpty());
    }

    // A folder converts as the window lists it: each sheet's image split into its tracks and
    // not converted whole besides, a FLAC carrying its own sheet split too, and a sheet that
    // cannot be split warned of while the file it names is converted whole.
    void aFolderSplitsTheImagesOfItsSheets()
    {
        const QString library = Root() + "/library";
        QVERIFY(QDir().mkpath(library + "/album") && QDir().mkpath(library + "/broken"));
        QVERIFY(WriteBytes(library + "/album/image.wav", MakeWav(Tone(440, 8000, 1, 9))));
        QVERIFY(WriteBytes(library + "/album/album.cue",
                           "TITLE \"Split\"\nFILE \"image.wav\" WAVE\n"
                           " TRACK 01 AUDIO\n  TITLE \"One\"\n  INDEX 01 00:00:00\n"
                           " TRACK 02 AUDIO\n  TITLE \"Two\"\n  INDEX 00 00:02:00\n  INDEX 01 00:02:40\n"
                           " TRACK 03 AUDIO\n  INDEX 01 00:05:74\n"));
        FlacFormat live;
        live.rate = 8000;
        live.channels = 1;
        live.comments = {{"CUESHEET", "FILE \"live.flac\" WAVE\n TRACK 01 AUDIO\n  TITLE \"Intro\"\n"
                                      "  INDEX 01 00:00:00\n TRACK 02 AUDIO\n  TITLE \"Encore\"\n"
                                      "  INDEX 01 00:01:00\n"}};
        QVERIFY(WriteFlac(library + "/live.flac", FlacTone(440, live, 2 * 8000, 0.3), live));
        QVERIFY(WriteBytes(library + "/single.wav", MakeWav(Tone(440, 8000, 1, 0.2))));
        // Its second cut lies past the end of its one-second image.
        QVERIFY(WriteBytes(library + "/broken/stray.wav", MakeWav(Tone(440, 8000, 1, 1))));
        QVERIFY(WriteBytes(library + "/broken/past.cue", "FILE \"stray.wav\" WAVE\n TRACK 01 AUDIO\n"
                                                         "  INDEX 01 00:00:00\n TRACK 02 AUDIO\n"
                                                         "  INDEX 01 00:30:00\n"));
        const CliResult r = Cli({"convert", "--to", "flac", "--output-dir", Root() + "/out", library});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QCOMPARE(r.out, QByteArray("7 converted, 0 failed, 0 skipped\n"));
        QCOMPARE(FilesBelow(Root() + "/out"),
                 (QStringList{"01 - Intro.flac", "02 - Encore.flac", "album/01 - One.flac", "album/02 - Two.flac",
                              "album/03 - Track.flac", "broken/stray.flac", "single.flac"}));
        int64_t album = 0;
        for (const char* name : {"album/01 - One.flac", "album/02 - Two.flac", "album/03 - Track.flac"})
            album += FlacSamples(Root() + "/out/" + name);
        QCOMPARE(album, int64_t(9 * 8000));
        QCOMPARE(FlacSamples(Root() + "/out/01 - Intro.flac") + FlacSamples(Root() + "/out/02 - Encore.flac"),
                 int64_t(2 * 8000));
        QCOMPARE(FlacSamples(Root() + "/out/broken/stray.flac"), int64_t(8000));
        QVERIFY2(r.err.contains("wendrake-cli: warning: " + library.toUtf8()
                                + "/broken/past.cue: it cannot be split into its tracks: "),
                 r.err.constData());
        QVERIFY2(r.err.contains("; the files it names are converted whole\n"), r.err.constData());
    }

    // A track left out (its target is there, and nothing is replaced) keeps the image.
    void anImageStaysUnlessEveryTrackConverted()
    {
        QVERIFY(WriteAlbum());
        QVERIFY(QDir().mkpath(Root() + "/out"));
        QVERIFY(WriteBytes(Root() + "/out/02 - Two.flac", "an earlier run's"));
        const CliResult r = Cli({"convert", "--to", "flac", "--delete-originals", "--output-dir", Root() + "/out",
                                 Root() + "/album.cue"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QByteArray("2 converted, 0 failed, 1 skipped\n"));
        QVERIFY(QFileInfo::exists(Root() + "/image.flac"));
        QVERIFY2(r.err.contains("kept " + Root().toUtf8()
                                + "/image.flac: it is an album image, and only 2 of its 3 tracks were converted\n"),
                 r.err.constData());
        QVERIFY2(r.err.endsWith("kept 1 original: not every track of an album image converted\n"), r.err.constData());
    }

    // A disk that fills up while the tags go in (here a file size limit, its signal ignored as a
    // full disk raises none) leaves a target without its cover or its audio; its source is never
    // deleted for it.
    void aTargetCutWhileItsTagsGoInKeepsItsSource_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("opus") << "opus";
        QTest::newRow("ogg") << "ogg";
        QTest::newRow("flac") << "flac";
        QTest::newRow("wav") << "wav";
    }
    void aTargetCutWhileItsTagsGoInKeepsItsSource()
    {
        QFETCH(QString, format);
        FlacFormat flac;
        flac.comments = {{"TITLE", "Night Drive"}};
        flac.cover = kPng + QByteArray(300000, '\x5a');
        QVERIFY(WriteFlac(Root() + "/big.flac", FlacTone(440, flac, 3 * 44100, 0.3), flac));
        QVERIFY(QFile::copy(Root() + "/big.flac", Root() + "/cut.flac"));
        const QStringList args{"convert", "--to", format, "--reencode", "--delete-originals=permanent"};
        QCOMPARE(Cli(args + QStringList{"--output-dir", Root() + "/whole", Root() + "/big.flac"}).exitCode, 0);
        const qint64 whole = QFileInfo(Root() + "/whole/big." + format).size();
        QVERIFY(whole > flac.cover.size());
        // Room for the audio, not for the cover as well.
        QProcess cli;
        cli.start("sh", QStringList{"-c", "trap '' XFSZ; exec prlimit --fsize=" + QString::number(whole - 150000)
                                              + " \"$0\" \"$@\"",
                                    WENDRAKE_CLI}
                            + args + QStringList{"--output-dir", Root() + "/cut", Root() + "/cut.flac"});
        QVERIFY(cli.waitForFinished(60000));
        const QByteArray said = cli.readAllStandardError();
        QVERIFY(QFileInfo(Root() + "/cut/cut." + format).size() < whole);
        QVERIFY2(QFileInfo::exists(Root() + "/cut.flac"), said.constData());
        // Said as the failure it is, not counted as converted.
        QVERIFY2(said.contains("its tags were not written whole"), said.constData());
        QCOMPARE(cli.readAllStandardOutput(), QByteArray("0 converted, 1 failed, 0 skipped\n"));
    }

    // Opus takes the album's gain as R128_ALBUM_GAIN, relative to -23 LUFS, and no ReplayGain field.
    void anAlbumToOpusGetsR128AlbumGain()
    {
        std::vector<int32_t> loud(size_t(44100 * 2)), quiet(size_t(44100 * 2));
        for (size_t i = 0; i < loud.size(); ++i) {
            loud[i] = int32_t(std::lround(20000 * std::sin(double(i) * 0.03)));
            quiet[i] = loud[i] / 8;
        }
        FlacFormat format;
        format.comments = {{"ALBUM", "Pair"}, {"ARTIST", "Band"}};
        QVERIFY(QDir().mkpath(Root() + "/pair"));
        QVERIFY(WriteFlac(Root() + "/pair/loud.flac", loud, format));
        QVERIFY(WriteFlac(Root() + "/pair/quiet.flac", quiet, format));
        const CliResult r = Cli({"convert", "--to", "opus", "--output-dir", Root() + "/out", Root() + "/pair"});
        QCOMPARE(r.exitCode, 0);
        const CarriedTags loudTags = ReadCarriedTags(Root() + "/out/loud.opus");
        const CarriedTags quietTags = ReadCarriedTags(Root() + "/out/quiet.opus");
        QVERIFY(!loudTags.Text("R128_ALBUM_GAIN").isEmpty());
        QCOMPARE(loudTags.Text("R128_ALBUM_GAIN"), quietTags.Text("R128_ALBUM_GAIN"));
        QVERIFY(loudTags.Text("R128_TRACK_GAIN").toInt() < quietTags.Text("R128_TRACK_GAIN").toInt());
        for (const char* key : {"REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_ALBUM_GAIN", "REPLAYGAIN_TRACK_PEAK"})
            QVERIFY(loudTags.Text(key).isEmpty());
    }

    // An album is its tracks wherever they lie: two folders apart, with a single between them in
    // the batch, its tracks share one album gain and the single gets none.
    void anAlbumAcrossFoldersSharesOneGain()
    {
        std::vector<int32_t> loud(size_t(44100)), quiet(size_t(44100));
        for (size_t i = 0; i < loud.size(); ++i) {
            loud[i] = int32_t(std::lround(20000 * std::sin(double(i) * 0.03)));
            quiet[i] = loud[i] / 8;
        }
        FlacFormat album;
        album.comments = {{"ALBUM", "Apart"}, {"ARTIST", "Band"}};
        for (const char* folder : {"/far/a", "/far/b", "/far/c"})
            QVERIFY(QDir().mkpath(Root() + folder));
        QVERIFY(WriteFlac(Root() + "/far/a/loud.flac", loud, album));
        QVERIFY(WriteFlac(Root() + "/far/b/single.flac", loud, FlacFormat()));
        QVERIFY(WriteFlac(Root() + "/far/c/quiet.flac", quiet, album));
        const CliResult r =
            Cli({"convert", "--to", "opus", "--jobs", "2", "--output-dir", Root() + "/far-out", Root() + "/far"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QByteArray("3 converted, 0 failed, 0 skipped\n"));
        const CarriedTags loudTags = ReadCarriedTags(Root() + "/far-out/a/loud.opus");
        const CarriedTags quietTags = ReadCarriedTags(Root() + "/far-out/c/quiet.opus");
        QVERIFY(!loudTags.Text("R128_ALBUM_GAIN").isEmpty());
        QCOMPARE(loudTags.Text("R128_ALBUM_GAIN"), quietTags.Text("R128_ALBUM_GAIN"));
        QVERIFY(loudTags.Text("R128_TRACK_GAIN") != quietTags.Text("R128_TRACK_GAIN"));
        const CarriedTags single = ReadCarriedTags(Root() + "/far-out/b/single.opus");
        QVERIFY(!single.Text("R128_TRACK_GAIN").isEmpty());
        QVERIFY(single.Text("R128_ALBUM_GAIN").isEmpty());
    }

    void badFormatFlagsAreUsageErrors_data()
    {
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<QByteArray>("said");
        QTest::newRow("an unknown format") << QStringList{"--to", "aac"} << QByteArray("--to takes mp3, flac, opus, ogg or wav");
        QTest::newRow("a FLAC level past 8") << QStringList{"--flac-level", "9"} << QByteArray("--flac-level takes 0 to 8");
        QTest::newRow("an Opus rate of words") << QStringList{"--opus-bitrate", "high"} << QByteArray("--opus-bitrate takes 6 to 512");
        QTest::newRow("a Vorbis quality below -1") << QStringList{"--vorbis-quality", "-2"} << QByteArray("--vorbis-quality takes -1 to 10");
    }
    void badFormatFlagsAreUsageErrors()
    {
        QFETCH(QStringList, flags);
        QFETCH(QByteArray, said);
        const CliResult r = Cli(QStringList{"convert"} + flags + QStringList{Root() + "/song.flac"});
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(r.err.contains(said), r.err.constData());
        QVERIFY(!QFileInfo::exists(Root() + "/out"));
    }
};

WENDRAKE_THREADED_TEST(CliFormatsTest)
#include "cli_formats_test.moc"
