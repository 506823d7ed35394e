// wendrake-cli as a command-line tool: help and version, quiet decoding, the flags of encode,
// info and length for scripts, and the shipped manual page and completion.
#include "cli_process.h"

#include "core/settings/settings.h"
#include "support/audio.h"
#include "support/flac_writer.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

using namespace test;

namespace {

// Only joins names. The folder itself is made by initTestCase, so nothing can be written to such a
// path before that has run.
QString Path(const QString& name)
{
    return TestHome() + "/cli-tool/" + name;
}

// Output that is no JSON array comes back as an empty array, with the reason and the raw text in
// the test's log. Callers need no check of their own: indexing past the end gives an undefined
// value, so their next comparison fails rather than crashes.
QJsonArray JsonArrayOf(const QByteArray& out)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(out, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        qWarning("not a JSON array: %s\n%s", qPrintable(error.errorString()), out.constData());
    return document.array();
}

// A minimal ID3v2.3 tag of size bytes in all: a TIT2 frame, then padding.
QByteArray Id3v2Tag(int size)
{
    // The first byte of a text frame names its encoding, and zero is Latin-1. The length is passed
    // because a plain C string would end at that zero byte.
    const QByteArray title = QByteArray("\x00", 1) + "Title";
    // A frame header is ten bytes: the name, a big-endian size in four bytes and two bytes of
    // flags. The title's 6 bytes (encoding and "Title") fit in the last size byte, so the first
    // three stay zero, and the whole frame is 16 bytes.
    QByteArray frame = "TIT2" + QByteArray(3, '\0') + char(title.size()) + QByteArray(2, '\0') + title;
    // The size stored in an ID3v2 header leaves out the header's own 10 bytes. For a tag of 50
    // bytes it is 40: the frame's 16 and 24 of padding. The frame needs a size of at least 26.
    const int body = size - 10;
    QByteArray tag = QByteArray("ID3\x03\x00\x00", 6);
    // The size is written with seven bits to a byte, the top bit left clear so that it can't look
    // like an MPEG frame sync. A body of 40 gives 0, 0, 0, 40; one of 200 would give 0, 0, 1, 72.
    tag += char((body >> 21) & 0x7F);
    tag += char((body >> 14) & 0x7F);
    tag += char((body >> 7) & 0x7F);
    tag += char(body & 0x7F);
    return tag + frame + QByteArray(body - frame.size(), '\0');
}

// An ID3v1.1 tag: a zero byte before the track number.
QByteArray Id3v1TagOf()
{
    // The tag has a fixed length of 128 bytes, and readers look for it exactly that far from the
    // end of the file. The edits below replace bytes in place and must not change the length.
    QByteArray tag = "TAG" + QByteArray(125, '\0');
    tag.replace(3, 5, "Title");
    // Byte 125 stays zero, which is what marks byte 126 as a track number and the tag as version
    // 1.1 instead of 1.0.
    tag[126] = 7;
    return tag;
}

// Gives each option once, in the order of its first appearance. A name ends at the first character
// that is neither a lower-case letter nor a hyphen, so "--vbr-quality <N>" gives "--vbr-quality".
QStringList LongOptionsIn(const QByteArray& text)
{
    QStringList options;
    const QRegularExpression pattern(QStringLiteral("--[a-z][a-z-]*"));
    for (const auto& match : pattern.globalMatch(QString::fromUtf8(text)))
        if (!options.contains(match.captured()))
            options << match.captured();
    return options;
}

}  // namespace

// The tests share one folder and one set of stored encoder settings. Sources made in initTestCase
// are only read afterwards, and each test writes its results under names of its own, so a single
// test can be run alone. A test that changes the stored settings has to put the plain ones back.
class CliToolTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A failed check here keeps Qt Test from running any of the tests, which all count on these
    // files. The plain settings are saved before the first encode, since flags not given on the
    // command line are taken from them.
    void initTestCase()
    {
        QDir().mkpath(TestHome() + "/cli-tool");
        CreateSettingsKey();
        QVERIFY(SaveEncoderSettings(PlainEncoderSettings()));
        // Exactly one second, 44100 mono samples: the playing times of 1.0 and the sample counts
        // in later tests follow from this length.
        QVERIFY(WriteBytes(Path("tone.wav"), MakeWav(Tone(440, 44100, 1, 1.0))));
        // Untagged: the tag cases add their own tags to it.
        QCOMPARE(Cli({"encode", "--no-vbr", "--vbr-header", "--bitrate", "128", "--mode", "mono", "--no-replaygain",
                      Path("tone.wav"), Path("cbr.mp3")})
                     .exitCode,
                 0);
        // Made from the same tone as cbr.mp3, so the two differ in how they were encoded but not
        // in playing time.
        QCOMPARE(Cli({"encode", "--vbr", "--vbr-header", "--mode", "mono", Path("tone.wav"), Path("vbr.mp3")})
                     .exitCode,
                 0);
        // Each tag sits where its format wants it: ID3v2 in front, ID3v1 in the last 128 bytes.
        // The audio therefore starts at byte 50, and its frames are those of cbr.mp3 unchanged.
        QVERIFY(WriteBytes(Path("tagged.mp3"), Id3v2Tag(50) + ReadBytes(Path("cbr.mp3")) + Id3v1TagOf()));
        // 4800 frames of two channels at three bytes a sample are 28800 bytes, and at 48000 Hz
        // they play for 0.1 s.
        QVERIFY(WriteBytes(Path("wide.wav"),
                           MakeWavOf(48000, 2, kWavePcm, 24, QByteArray(4800 * 2 * 3, '\x10'))));
        // 2200 bytes of plain ASCII: enough to search through, but without the 0xFF byte that
        // every MPEG frame starts with.
        QVERIFY(WriteBytes(Path("notes.txt"), QByteArray("plain text\n").repeated(200)));
    }

    void helpAndVersionGoToStandardOutput_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("--help") << QStringList{"--help"} << QByteArray("Usage: wendrake-cli COMMAND");
        QTest::newRow("-h") << QStringList{"-h"} << QByteArray("Usage: wendrake-cli COMMAND");
        QTest::newRow("help") << QStringList{"help"} << QByteArray("  info FILE...");
        QTest::newRow("help encode") << QStringList{"help", "encode"}
                                     << QByteArray("Usage: wendrake-cli encode");
        QTest::newRow("encode --help") << QStringList{"encode", "--help"} << QByteArray("--vbr-quality <N>");
        QTest::newRow("decode -h") << QStringList{"decode", "-h"} << QByteArray("--verbose");
        // The help wins over the argument after it: no test makes x.mp3, and the exit code must
        // still be 0.
        QTest::newRow("help before a bad flag")
            << QStringList{"tag", "--help", "x.mp3"} << QByteArray("Usage: wendrake-cli tag");
        QTest::newRow("info --help") << QStringList{"info", "--help"} << QByteArray("--json");
        // What the tool makes and reads, as the manual page says it.
        QTest::newRow("--help, the formats made")
            << QStringList{"--help"} << QByteArray("Converts audio files to MP3, FLAC, Opus, Ogg Vorbis and WAV");
        QTest::newRow("--help, length of every kind")
            << QStringList{"--help"} << QByteArray("  length FILE...          The playing time of each file.\n");
        QTest::newRow("info --help, the files read")
            << QStringList{"info", "--help"} << QByteArray("MP3, WAV, FLAC, AIFF or Ogg files.");
        // The newline belongs to the text looked for, so a version with anything appended to it
        // would not match.
        QTest::newRow("--version") << QStringList{"--version"}
                                   << QByteArray("wendrake-cli " WENDRAKE_VERSION "\n");
    }
    // Help that was asked for is a success: it exits with 0 and leaves standard error empty. Only
    // a fragment is compared, so the rest of a help text can change without touching the rows.
    void helpAndVersionGoToStandardOutput()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, expected);
        const CliResult r = Cli(args);
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains(expected), r.out.constData());
        QCOMPARE(r.err, QByteArray());
    }

    // The files named in these rows are never made: the command line must be refused for its form,
    // before a missing file could matter.
    void usageErrorsGoToStandardError_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("unknown flag")
            << QStringList{"decode", "--loud", "a", "b"} << QByteArray("Unknown option 'loud'");
        QTest::newRow("unknown short flag")
            << QStringList{"info", "-q", "a"} << QByteArray("Unknown option 'q'");
        QTest::newRow("help of nothing")
            << QStringList{"help", "transmogrify"} << QByteArray("unknown command");
        QTest::newRow("info of nothing") << QStringList{"info"} << QByteArray("one or more files");
        // encode takes every source format, and says so when it is given the wrong number of files.
        QTest::newRow("encode of one file")
            << QStringList{"encode", "a.flac"}
            << QByteArray("encode takes one source file (WAV, FLAC, AIFF, Ogg Vorbis or Opus) and one MP3 file");
        QTest::newRow("json takes no value")
            << QStringList{"length", "--json=yes", "a"} << QByteArray("json");
    }
    // Exit code 2 means a wrong command line, as against 1 for a file that failed. Standard output
    // must stay empty, so a script reading it never takes a usage text for a result.
    void usageErrorsGoToStandardError()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, reason);
        const CliResult r = Cli(args);
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.contains(reason) && r.err.contains("Usage: wendrake-cli"), r.err.constData());
    }

    void decodeIsQuietUnlessVerbose()
    {
        CliResult r = Cli({"decode", Path("vbr.mp3"), Path("quiet.wav")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QByteArray());
        QCOMPARE(r.err, QByteArray());
        // The decoder has to drop the encoder's delay and padding to get here. Whole frames hold
        // 1152 samples each, and 44100 is no multiple of that (38 frames are 43776, 39 are 44928).
        QCOMPARE(ReadWav(Path("quiet.wav")).Frames(), 44100);

        // The messages go to standard error even when asked for, and asking for them must not
        // alter a byte of the decoded file.
        r = Cli({"decode", "--verbose", Path("vbr.mp3"), Path("verbose.wav")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QByteArray());
        QVERIFY2(r.err.contains("Fill buffer full.\n"), r.err.constData());
        QCOMPARE(ReadBytes(Path("verbose.wav")), ReadBytes(Path("quiet.wav")));
    }

    // Each switch over a stored setting of the opposite value, read back from the first frame's
    // header: b1 bit 0 is "no CRC", b2 bit 0 private, b3 bit 3 copyright and bit 2 original.
    void encodeFlagsReachTheFrameHeader_data()
    {
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<bool>("storedOn");
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("value");
        // The bit is inverted in the format: a frame with a CRC has it clear. So --crc over a
        // stored "off" expects 0, and --no-crc over a stored "on" expects 1.
        QTest::newRow("--crc") << QStringList{"--crc"} << false << 1 << 0x01 << 0;
        QTest::newRow("--no-crc") << QStringList{"--no-crc"} << true << 1 << 0x01 << 1;
        QTest::newRow("--private") << QStringList{"--private"} << false << 2 << 0x01 << 1;
        QTest::newRow("--no-private") << QStringList{"--no-private"} << true << 2 << 0x01 << 0;
        QTest::newRow("--copyright") << QStringList{"--copyright"} << false << 3 << 0x08 << 0x08;
        QTest::newRow("--no-copyright") << QStringList{"--no-copyright"} << true << 3 << 0x08 << 0;
        QTest::newRow("--original") << QStringList{"--original"} << false << 3 << 0x04 << 0x04;
        QTest::newRow("--no-original") << QStringList{"--no-original"} << true << 3 << 0x04 << 0;
        // The same two flags in both orders over the same stored value, so only their order can
        // account for the different results.
        QTest::newRow("last of two wins") << QStringList{"--no-crc", "--crc"} << false << 1 << 0x01 << 0;
        QTest::newRow("last of two wins, off") << QStringList{"--crc", "--no-crc"} << false << 1 << 0x01 << 1;
        // The bitrate is an index in the upper four bits of byte 2. In MPEG 1 Layer III 192 kbps
        // is index 11 (0xB0) and 256 kbps is index 13 (0xD0).
        QTest::newRow("--bitrate 192") << QStringList{"--bitrate", "192"} << false << 2 << 0xF0 << 0xB0;
        QTest::newRow("--bitrate=256") << QStringList{"--bitrate=256"} << false << 2 << 0xF0 << 0xD0;
        // The channel mode is in the top two bits of byte 3: 01 is joint stereo (0x40) and 10 is
        // dual channel (0x80). Both need the two-channel source made below.
        QTest::newRow("--mode joint") << QStringList{"--mode", "joint"} << false << 3 << 0xC0 << 0x40;
        QTest::newRow("--mode dual") << QStringList{"--mode", "dual"} << false << 3 << 0xC0 << 0x80;
    }
    void encodeFlagsReachTheFrameHeader()
    {
        QFETCH(QStringList, flags);
        QFETCH(bool, storedOn);
        QFETCH(int, byte);
        QFETCH(int, mask);
        QFETCH(int, value);
        EncoderSettings stored = PlainEncoderSettings();
        // All four are stored alike, and a row looks only at the bit its own flag should have
        // turned.
        stored.crc = stored.privateBit = stored.copyright = stored.original = storedOn;
        QVERIFY(SaveEncoderSettings(stored));
        QVERIFY(WriteBytes(Path("stereo.wav"), MakeWav(Tone(440, 44100, 2, 0.3))));
        // Without a tag in front, the first bytes are the first frame's header.
        const CliResult r = Cli(QStringList{"encode", "--no-vbr", "--no-vbr-header", "--no-replaygain"} + flags
                                + QStringList{Path("stereo.wav"), Path("flags.mp3")});
        // The plain settings go back before the first check on the result. A failing check returns
        // from the function at once, and the changed settings would then leak into the tests that
        // follow.
        QVERIFY(SaveEncoderSettings(PlainEncoderSettings()));
        QCOMPARE(r.exitCode, 0);
        const QByteArray header = ReadBytes(Path("flags.mp3")).left(4);
        // The first byte of a frame's sync. This also catches an empty file or one that starts
        // with a tag before the byte under test is read from it.
        QCOMPARE(header.left(1), QByteArray("\xFF"));
        // The mask drops what shares the byte. At 192 kbps, byte 2 may be 0xB0 or 0xB2 depending
        // on the frame's padding bit, and both give 0xB0.
        QCOMPARE(uchar(header[byte]) & mask, value);
    }

    void encodeFlagsChooseTheVbrHeader_data()
    {
        QTest::addColumn<QStringList>("flags");
        // Kept as a JSON value, not a string, so that a null or absent field is not mistaken for
        // text in the comparison.
        QTest::addColumn<QJsonValue>("vbrHeader");
        QTest::addColumn<QString>("mode");
        QTest::newRow("vbr") << QStringList{"--vbr", "--vbr-header"} << QJsonValue("Xing") << "VBR";
        QTest::newRow("vbr with quality and ceiling")
            << QStringList{"--vbr", "--vbr-quality", "2", "--max-bitrate", "160", "--vbr-header"}
            << QJsonValue("Xing") << "VBR";
        QTest::newRow("cbr") << QStringList{"--no-vbr", "--vbr-header"} << QJsonValue("Info") << "CBR";
        // Gapless whatever the flag says.
        QTest::newRow("--no-vbr-header has no effect")
            << QStringList{"--no-vbr", "--no-vbr-header"} << QJsonValue("Info") << "CBR";
        QTest::newRow("vbr, --no-vbr-header has no effect")
            << QStringList{"--vbr", "--no-vbr-header"} << QJsonValue("Xing") << "VBR";
    }
    // The file is read back through the tool's own info command, so these rows depend on info as
    // well as on encode.
    void encodeFlagsChooseTheVbrHeader()
    {
        QFETCH(QStringList, flags);
        QFETCH(QJsonValue, vbrHeader);
        QFETCH(QString, mode);
        QCOMPARE(
            Cli(QStringList{"encode"} + flags + QStringList{Path("tone.wav"), Path("header.mp3")}).exitCode,
            0);
        const CliResult r = Cli({"info", "--json", Path("header.mp3")});
        QCOMPARE(r.exitCode, 0);
        // A missing entry or key turns into an empty object here, and the comparisons below then
        // fail without a crash.
        const QJsonObject mpeg = JsonArrayOf(r.out).at(0)[QStringLiteral("mpeg")].toObject();
        QCOMPARE(mpeg["vbr_header"], vbrHeader);
        QCOMPARE(mpeg["bitrate_mode"].toString(), mode);
    }

    // One run over five files, the last of which can't be read as audio. The array must still have
    // an entry for each, in the order of the arguments, because the checks below pick them by
    // index.
    void infoJsonDescribesEachFile()
    {
        const QStringList files = {Path("cbr.mp3"), Path("vbr.mp3"), Path("tagged.mp3"), Path("wide.wav"),
                                   Path("notes.txt")};
        const CliResult r = Cli(QStringList{"info", "--json"} + files);
        QCOMPARE(r.exitCode, 1);  // the text file
        const QJsonArray all = JsonArrayOf(r.out);
        QCOMPARE(all.size(), files.size());
        for (int i = 0; i < files.size(); ++i)
            QCOMPARE(all[i]["path"].toString(), files[i]);

        const QJsonObject cbr = all[0].toObject();
        QCOMPARE(cbr["kind"].toString(), "mp3");
        // Compared with null itself: a key left out would be undefined, which is not equal to
        // null. The object has to carry the key even when nothing went wrong.
        QCOMPARE(cbr["error"], QJsonValue(QJsonValue::Null));
        QCOMPARE(cbr["duration_s"].toDouble(), 1.0);
        const QJsonObject cbrMpeg = cbr["mpeg"].toObject();
        QCOMPARE(cbrMpeg["version"].toString(), "1");
        QCOMPARE(cbrMpeg["layer"].toInt(), 3);
        QCOMPARE(cbrMpeg["sample_rate"].toInt(), 44100);
        QCOMPARE(cbrMpeg["channels"].toInt(), 1);
        QCOMPARE(cbrMpeg["channel_mode"].toString(), "mono");
        QCOMPARE(cbrMpeg["bitrate_kbps"].toInt(), 128);
        QCOMPARE(cbrMpeg["vbr_header"].toString(), "Info");
        QCOMPARE(cbr["tags"].toArray().size(), 0);

        // The encoder's delay and padding account for every frame's samples.
        const QJsonObject vbrMpeg = all[1]["mpeg"].toObject();
        QCOMPARE(vbrMpeg["vbr_header"].toString(), "Xing");
        QVERIFY(vbrMpeg["encoder"].toString().startsWith("LAME"));
        QCOMPARE(vbrMpeg["encoder_delay"].toInt(), 576);
        // Every frame holds 1152 samples, and what is left after delay and padding must be the
        // tone's own length. With 40 frames, for example, the padding would have to be 1404: 46080
        // - 576 - 1404 = 44100.
        QCOMPARE(vbrMpeg["frames"].toInt() * 1152 - 576 - vbrMpeg["encoder_padding"].toInt(), 44100);
        QCOMPARE(all[1]["duration_s"].toDouble(), 1.0);

        const QJsonObject tagged = all[2].toObject();
        // Taken from the file, since the size of the encoded audio isn't fixed; the ID3v1 tag's
        // offset follows from it.
        const qint64 taggedSize = QFileInfo(Path("tagged.mp3")).size();
        const QJsonArray tags = tagged["tags"].toArray();
        QCOMPARE(tags.size(), 2);
        // Whole objects are compared, so a key added to a tag's entry fails here too.
        QCOMPARE(tags[0].toObject(), (QJsonObject{{"type", "ID3v2.3"}, {"offset", 0}, {"size", 50}}));
        QCOMPARE(tags[1].toObject(),
                 (QJsonObject{{"type", "ID3v1.1"}, {"offset", taggedSize - 128}, {"size", 128}}));
        QCOMPARE(tagged["mpeg"]["audio_offset"].toInt(), 50);
        // Same count as without the tags: their bytes must be taken neither for frames nor for
        // playing time.
        QCOMPARE(tagged["mpeg"]["frames"], cbrMpeg["frames"]);
        QCOMPARE(tagged["duration_s"].toDouble(), 1.0);

        const QJsonObject wav = all[3].toObject();
        QCOMPARE(wav["kind"].toString(), "wav");
        QCOMPARE(wav["wav"].toObject(), (QJsonObject{{"format", "Signed 24 bit PCM"},
                                                     {"sample_rate", 48000},
                                                     {"channels", 2},
                                                     {"bits", 24},
                                                     {"frames", 4800}}));
        QCOMPARE(wav["duration_s"].toDouble(), 0.1);

        const QJsonObject text = all[4].toObject();
        // A file that isn't recognised keeps all its keys, with null for what is unknown. Its
        // error is given twice, in its JSON entry and on standard error.
        QCOMPARE(text["kind"], QJsonValue(QJsonValue::Null));
        QCOMPARE(text["duration_s"], QJsonValue(QJsonValue::Null));
        QVERIFY(!text["error"].toString().isEmpty());
        QVERIFY2(r.err.contains(Path("notes.txt").toUtf8()), r.err.constData());
    }

    // The tags' values under TagLib's names, a FLAC's own and those its MP3 carries, and the cover.
    void infoJsonShowsTagValues()
    {
        FlacFormat format;
        // ARTIST comes twice and must stay two values in this order. TRACKNUMBER and TRACKTOTAL
        // are expected back as one value, "3/12".
        format.comments = {{"TITLE", "Rich"},
                           {"ARTIST", "First"},
                           {"ARTIST", "Second"},
                           {"TRACKNUMBER", "3"},
                           {"TRACKTOTAL", "12"},
                           {"MUSICBRAINZ_TRACKID", "9a1b2c3d-0000-4000-8000-000000000001"},
                           {"MUSICBRAINZ_ALBUMID", "9a1b2c3d-0000-4000-8000-000000000002"},
                           {"REPLAYGAIN_TRACK_GAIN", "-6.20 dB"},
                           {"MOOD", "Calm"},
                           {"SOMETHING", "Of the tagger's own"}};
        // The eight bytes of the PNG signature and nine of text make the 17 expected as the
        // cover's size. No picture follows, so this holds only as long as nothing tries to decode
        // it.
        format.cover = QByteArray("\x89PNG\r\n\x1a\n-a-cover-", 17);
        const QString flac = Path("values.flac");
        QVERIFY(WriteFlac(flac, FlacTone(440, format, 22050, 0.5), format));
        QCOMPARE(Cli({"encode", "--id3v2", "4", flac, Path("values.mp3")}).exitCode, 0);

        const CliResult r = Cli({"info", "--json", flac, Path("values.mp3"), Path("wide.wav")});
        QCOMPARE(r.exitCode, 0);
        const QJsonArray all = JsonArrayOf(r.out);
        QCOMPARE(all.size(), 3);
        // The FLAC and the MP3 encoded from it are held to the same values, so a tag lost or
        // renamed on the way shows up at the second turn.
        for (int i = 0; i < 2; ++i) {
            const QJsonObject values = all[i]["tag_values"].toObject();
            QCOMPARE(values["TITLE"].toArray(), (QJsonArray{"Rich"}));
            QCOMPARE(values["ARTIST"].toArray(), (QJsonArray{"First", "Second"}));
            QCOMPARE(values["TRACKNUMBER"].toArray(), (QJsonArray{"3/12"}));
            QCOMPARE(values["MUSICBRAINZ_TRACKID"].toArray(),
                     (QJsonArray{"9a1b2c3d-0000-4000-8000-000000000001"}));
            QCOMPARE(values["MUSICBRAINZ_ALBUMID"].toArray(),
                     (QJsonArray{"9a1b2c3d-0000-4000-8000-000000000002"}));
            QCOMPARE(values["MOOD"].toArray(), (QJsonArray{"Calm"}));
            QCOMPARE(values["SOMETHING"].toArray(), (QJsonArray{"Of the tagger's own"}));
            QCOMPARE(all[i]["cover"].toObject(), (QJsonObject{{"mime", "image/png"}, {"size", 17}}));
        }
        // The encoder may have measured its own ReplayGain; the FLAC's is its tagger's.
        QCOMPARE(all[0]["tag_values"]["REPLAYGAIN_TRACK_GAIN"].toArray(), (QJsonArray{"-6.20 dB"}));
        // The total is already in "3/12" and must not appear a second time under its own name.
        QVERIFY(!all[0]["tag_values"].toObject().contains("TRACKTOTAL"));
        QCOMPARE(all[1]["tags"].toArray().size(), 2);  // the MP3's tags by byte range stay

        // A file without tags is no error: it has no values, and its cover is null.
        QCOMPARE(all[2]["tag_values"].toObject(), QJsonObject());
        QCOMPARE(all[2]["cover"], QJsonValue(QJsonValue::Null));
    }

    void infoTextNamesWhatItFound()
    {
        const CliResult r = Cli({"info", Path("tagged.mp3"), Path("wide.wav")});
        QCOMPARE(r.exitCode, 0);
        // The fragments take in the indent and, where the whole line is fixed, its newline. The
        // end of a byte range is exclusive: 50 bytes from offset 0 are "0 to 50". A time below one
        // second shows as 0:00, with the exact value beside it.
        for (const char* line : {"  Kind: MP3, MPEG 1 Layer III, 44100 Hz, mono (1 channel)\n",
                                 "  VBR header: Info, ", "  Tag: ID3v2.3, bytes 0 to 50 (50 bytes)\n",
                                 "  Kind: WAV, Signed 24 bit PCM, 48000 Hz, 2 channels\n",
                                 "  Playing time: 0:00 (0.100 s)\n"})
            QVERIFY2(r.out.contains(line), line);
    }

    // A file that fails keeps its place in the array, with a null time and its reason, and only
    // the exit code 1 tells of the failure as a whole.
    void lengthJsonKeepsEveryFile()
    {
        QVERIFY(WriteBytes(Path("empty.mp3"), QByteArray()));
        const CliResult r = Cli({"length", "--json", Path("vbr.mp3"), Path("empty.mp3")});
        QCOMPARE(r.exitCode, 1);
        const QJsonArray all = JsonArrayOf(r.out);
        QCOMPARE(all.size(), 2);
        QCOMPARE(all[0].toObject(),
                 (QJsonObject{{"path", Path("vbr.mp3")}, {"duration_s", 1}, {"error", QJsonValue::Null}}));
        QCOMPARE(all[1]["duration_s"], QJsonValue(QJsonValue::Null));
        QVERIFY(all[1]["error"].toString().contains("No frame found"));
    }

    // The manual page and the completion name every option the commands take.
    void shippedDocumentsNameEveryOption_data()
    {
        QTest::addColumn<QString>("command");
        for (const char* command : {"encode", "decode", "length", "info", "tag", "convert"})
            QTest::newRow(command) << command;
    }
    // The tool's own help is the list to go by: an option added to it fails here until the manual
    // page and the completion name it too. The check runs in that direction only.
    void shippedDocumentsNameEveryOption()
    {
        QFETCH(QString, command);
        const CliResult help = Cli({"help", command});
        QCOMPARE(help.exitCode, 0);
        const QStringList options = LongOptionsIn(help.out);
        // Without this, a help text in which no options were found would leave the loop below
        // empty and the test would pass.
        QVERIFY(options.size() >= 2);
        // In roff source a literal hyphen is written as a backslash and a hyphen, so
        // "\-\-vbr\-quality" has to become "--vbr-quality" before the options can be found in it.
        const QString manual = QString::fromUtf8(ReadBytes(WENDRAKE_MANPAGE)).replace("\\-", "-");
        const QString completion = QString::fromUtf8(ReadBytes(WENDRAKE_COMPLETION));
        QVERIFY(manual.contains(".B wendrake-cli " + command) || manual.contains(".B " + command));
        for (const QString& option : options) {
            QVERIFY2(manual.contains(option), qPrintable(option));
            QVERIFY2(completion.contains(option), qPrintable(option));
        }
    }

    void manualPageRendersWithoutWarnings()
    {
        // A missing groff fails the test instead of skipping it.
        const QString groff = QStandardPaths::findExecutable("groff");
        QVERIFY2(!groff.isEmpty(), "groff is installed by scripts/setup");
        QProcess p;
        // -ww turns on all of groff's warnings. The options after -P go to its terminal driver and
        // switch off colour, bold, overstriking and underlining, whose codes could otherwise split
        // the words looked for below.
        p.start(groff, {"-man", "-Tutf8", "-ww", "-P-cbou", WENDRAKE_MANPAGE});  // plain text, no emphasis
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        // groff can warn and still exit with 0, so its standard error has to be checked as well as
        // its exit code.
        QCOMPARE(p.readAllStandardError(), QByteArray());
        const QByteArray page = p.readAllStandardOutput();
        QVERIFY(page.contains("EXIT STATUS"));
        // The page states the version in its own text, so it has to be brought up to date along
        // with the build's version.
        QVERIFY(page.contains("Wendrake " WENDRAKE_VERSION));
    }
};

WENDRAKE_TEST(CliToolTest)
#include "cli_tool_test.moc"
