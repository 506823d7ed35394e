/*
 * Runs the command line tool through Cli() and checks its exit code, its two output streams and
 * the files it leaves. A slot whose name ends in _data builds a table, and Qt Test runs the slot
 * of the same name once for each row. The tests share one folder under TestHome() and one settings
 * store. A test that needs certain settings therefore saves them before its run and saves plain or
 * default ones afterwards. initTestCase has to come first, because it writes the tone.wav that
 * many later runs encode.
 */
#include "cli_process.h"

#include "core/settings/settings.h"
#include "support/audio.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <algorithm>
#include <set>

#include <sys/stat.h>

using namespace test;

namespace {

// An empty name gives the folder itself with a trailing slash, which id3v2VersionIsChosen uses as
// an output folder.
QString Path(const QString& name)
{
    return TestHome() + "/cli/" + name;
}

}  // namespace

// QVERIFY and QCOMPARE return from the slot when they fail, so nothing after them runs. Where
// settings are saved again straight after the run, before its results are checked, a failed check
// cannot carry them into the next test.
class CliTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before the other slots and runs none of them if it fails. The tone lasts
    // one second at 44100 Hz in two channels, which is where the 44100 frames and the length of 1
    // expected further down come from.
    void initTestCase()
    {
        QDir().mkpath(TestHome() + "/cli");
        QVERIFY(WriteBytes(Path("tone.wav"), MakeWav(Tone(440, 44100, 2, 1.0))));
    }

    // Each row breaks one rule of the command line: 100 is no Layer III bit rate, and a --bitrate
    // at the very end has no value after it. The files named here are not created, so the
    // arguments have to be refused before the lack of a file can turn the exit code into 1.
    void usageErrorsExitWith2_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("nothing") << QStringList{};
        QTest::newRow("unknown command") << QStringList{"transmogrify", "a", "b"};
        QTest::newRow("encode one file") << QStringList{"encode", "a.wav"};
        QTest::newRow("bad bit rate") << QStringList{"encode", "--bitrate", "100", "a.wav", "b.mp3"};
        QTest::newRow("bad mode") << QStringList{"encode", "--mode", "quad", "a.wav", "b.mp3"};
        QTest::newRow("bad quality") << QStringList{"encode", "--vbr-quality", "10", "a.wav", "b.mp3"};
        QTest::newRow("missing value") << QStringList{"encode", "a.wav", "b.mp3", "--bitrate"};
        QTest::newRow("unknown option") << QStringList{"encode", "--loud", "a.wav", "b.mp3"};
        QTest::newRow("decode three files") << QStringList{"decode", "a", "b", "c"};
        QTest::newRow("ID3v2.2") << QStringList{"encode", "--id3v2", "2", "a.wav", "b.mp3"};
    }
    void usageErrorsExitWith2()
    {
        QFETCH(QStringList, args);
        const CliResult r = Cli(args);
        // Exit code 2 is for a wrong command line, 1 for a run that was understood but failed. The
        // usage text goes to standard error, so a script reading standard output gets nothing from
        // a mistyped call.
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.err.contains("Usage: wendrake-cli"));
        QVERIFY(r.out.isEmpty());
    }

    void encodeOverridesStoredSettingsWithFlags()
    {
        // Stored: 192 kbit/s with CRC; the flags turn CRC off and choose mono.
        CreateSettingsKey();
        EncoderSettings stored = PlainEncoderSettings();
        stored.bitRate = 192;
        stored.crc = 1;
        QVERIFY(SaveEncoderSettings(stored));
        // The flags leave the bit rate alone, so the 192 checked below can only come from the
        // store, while CRC and mode must come from the flags.
        const CliResult r = Cli({"encode", "--no-crc", "--mode", "mono", "--copyright", "--no-replaygain",
                                 Path("tone.wav"), Path("tone.mp3")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.err.isEmpty());  // standard error is no terminal: no progress
        // With no tags in the source and no ReplayGain, no ID3v2 tag stands in front, so the first
        // four bytes are the header of the first MPEG frame.
        const QByteArray h = ReadBytes(Path("tone.mp3")).left(4);
        // 0xFB is 1111 1011 in binary. Its lowest bit is set when there is no CRC, so the stored
        // crc = 1 would have given 0xFA.
        QCOMPARE(uchar(h[1]), uchar(0xFB));  // MPEG 1 Layer III, no CRC
        // The upper four bits are an index into the bit rates of MPEG 1 Layer III: 1 is 32 kbit/s,
        // 9 is 128 and 11 is 192.
        QCOMPARE(uchar(h[2]) >> 4, 11);      // 192 kbit/s, from the store
        // The top two bits hold the channel mode: 0 is stereo, 1 joint stereo, 2 dual channel and
        // 3 mono.
        QCOMPARE(uchar(h[3]) >> 6, 3);       // mono
        QVERIFY(uchar(h[3]) & 0x08);         // copyright
        QVERIFY(SaveEncoderSettings(PlainEncoderSettings()));
    }

    // Ticking VBR with the maximum stored at the minimum (older users' 128 and 128) still gives a
    // variable bit rate: the maximum goes up to 320 kbit/s.
    void vbrGivesSeveralFrameSizes()
    {
        QVERIFY(WriteBytes(Path("bursts.wav"), MakeWav(Bursts(2.0))));
        CreateSettingsKey();
        QVERIFY(SaveEncoderSettings(PlainEncoderSettings()));  // 128 and 128, VBR off
        const CliResult r =
            Cli({"encode", "--vbr", "--no-replaygain", Path("bursts.wav"), Path("bursts.mp3")});
        QVERIFY(SaveEncoderSettings(PlainEncoderSettings()));
        QCOMPARE(r.exitCode, 0);
        const std::vector<Mp3Frame> frames = Mp3Frames(ReadBytes(Path("bursts.mp3")));
        // At 44100 Hz, two seconds are 88200 samples, or about 76 frames of 1152. More than 70
        // shows that the whole signal was encoded before the rates are looked at.
        QVERIFY(frames.size() > 70);
        std::set<int> rates;
        // Counting starts at 1 because the first frame carries the Xing or Info header, not audio,
        // and its bit rate would add a value that says nothing about the encoding.
        for (size_t i = 1; i < frames.size(); ++i)
            rates.insert(frames[i].bitRate);
        // A constant rate would leave one value in the set. Checking the size first also makes
        // sure that begin() and rbegin() below point at something.
        QVERIFY2(rates.size() >= 3, qPrintable(QString::number(rates.size())));
        // The set is sorted, so begin() is the lowest rate and rbegin() the highest. The stored
        // 128 still holds as the minimum, but a maximum left at 128 would fail the second check.
        QVERIFY(*rates.begin() >= 128);
        QVERIFY(*rates.rbegin() > 128);
    }

    // --no-vbr over a new user's VBR range (32 to 320) encodes at 128 kbit/s, not at the range's
    // floor; a --bitrate given with it holds.
    void noVbrOverTheVbrFloorIsAConstantRate_data()
    {
        // The second row asks for exactly the floor of the range, so the tool has to tell a 32
        // that was typed from a 32 that is merely stored.
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<int>("rate");
        QTest::newRow("--no-vbr") << QStringList{"--no-vbr"} << 128;
        QTest::newRow("--no-vbr --bitrate 32") << QStringList{"--no-vbr", "--bitrate", "32"} << 32;
    }
    void noVbrOverTheVbrFloorIsAConstantRate()
    {
        QFETCH(QStringList, flags);
        QFETCH(int, rate);
        QVERIFY(WriteBytes(Path("floor.wav"), MakeWav(Bursts(2.0))));
        CreateSettingsKey();
        QVERIFY(SaveEncoderSettings(EncoderSettings()));  // a new user's
        const CliResult r =
            Cli(QStringList{"encode", "--no-replaygain"} + flags + QStringList{Path("floor.wav"), Path("floor.mp3")});
        QVERIFY(SaveEncoderSettings(PlainEncoderSettings()));
        QCOMPARE(r.exitCode, 0);
        // Two seconds of audio (32 kbit/s may run at a lower sample rate, in other frames): the
        // file's mean rate tells the constant one.
        const double kbits = ReadBytes(Path("floor.mp3")).size() * 8.0 / 2.0 / 1000.0;
        // For example, 32000 bytes * 8 / 2 s / 1000 is 128 kbit/s. The 15 percent leaves room for
        // the header frame and the padding at the end: 108.8 to 147.2 passes for 128, and 27.2 to
        // 36.8 for 32, so the two rates cannot be confused.
        QVERIFY2(std::abs(kbits - rate) < rate * 0.15, qPrintable(QString::number(kbits)));
    }

    // --no-reservoir makes frames that stand alone; --reservoir turns a stored NoReservoir back.
    void reservoirFlagsOverrideTheStore_data()
    {
        // The stored column is the value of noReservoir, so 1 means the reservoir is off, while
        // borrows says whether frames may use space left in earlier ones. The last row gives both
        // flags and expects the later one to win.
        QTest::addColumn<int>("stored");
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<bool>("borrows");
        QTest::newRow("new user") << 0 << QStringList{} << true;
        QTest::newRow("--no-reservoir") << 0 << QStringList{"--no-reservoir"} << false;
        QTest::newRow("stored off") << 1 << QStringList{} << false;
        QTest::newRow("stored off, --reservoir") << 1 << QStringList{"--reservoir"} << true;
        QTest::newRow("last one holds") << 0 << QStringList{"--reservoir", "--no-reservoir"} << false;
    }
    void reservoirFlagsOverrideTheStore()
    {
        QFETCH(int, stored);
        QFETCH(QStringList, flags);
        QFETCH(bool, borrows);
        QVERIFY(WriteBytes(Path("bursts.wav"), MakeWav(Bursts(2.0))));
        CreateSettingsKey();
        EncoderSettings settings;
        settings.noReservoir = stored;
        QVERIFY(SaveEncoderSettings(settings));
        const CliResult r = Cli(QStringList{"encode", "--no-replaygain"} + flags
                                + QStringList{Path("bursts.wav"), Path("reservoir.mp3")});
        QVERIFY(SaveEncoderSettings(PlainEncoderSettings()));
        QCOMPARE(r.exitCode, 0);
        const std::vector<Mp3Frame> frames = Mp3Frames(ReadBytes(Path("reservoir.mp3")));
        // any_of gives false for an empty list, so without this check the rows expecting no
        // borrowing would pass on a file that has no frames.
        QVERIFY(frames.size() > 70);
        // mainDataBegin tells how many bytes before its own header a frame's audio data starts.
        // One frame above 0 proves that the reservoir is in use; with the reservoir off, every
        // frame must have 0.
        const bool borrowed =
            std::any_of(frames.begin(), frames.end(), [](const Mp3Frame& f) { return f.mainDataBegin > 0; });
        QCOMPARE(borrowed, borrows);
    }

    // A settings store that cannot even be created is no reason to lose the declared defaults:
    // a new user's MP3 is joint stereo, never the plain stereo of zeroed settings.
    void unusableConfigFolderStillGivesTheDefaults()
    {
        // An ordinary file stands where the configuration folder should be, so no folder or
        // settings file can be created below it.
        const QString notAFolder = Path("config-is-a-file");
        QVERIFY(WriteBytes(notAFolder, "not a folder"));
        const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
        // The variable points at that file only during the run. It is set again before the first
        // check, so a failure here does not hand the unusable path to later tests.
        qputenv("XDG_CONFIG_HOME", notAFolder.toUtf8());
        const CliResult r = Cli({"encode", "--no-replaygain", Path("tone.wav"), Path("unusable.mp3")});
        qputenv("XDG_CONFIG_HOME", configHome);
        QCOMPARE(r.exitCode, 0);
        const QByteArray h = ReadBytes(Path("unusable.mp3")).left(4);
        // The size is checked before bytes 0 and 3 are read, because indexing past the end of a
        // short or missing file would be out of range.
        QCOMPARE(h.size(), 4);
        QCOMPARE(uchar(h[0]), uchar(0xFF));
        // Zeroed settings would give 0 here, which is plain stereo; the declared default gives 1.
        QCOMPARE(uchar(h[3]) >> 6, 1);  // joint stereo
        // The tool must also leave the obstacle alone, not replace it with a folder of its own.
        QVERIFY(!QFileInfo(notAFolder).isDir());
    }

    // A new user's tag is ID3v2.3, which every player reads; --id3v2 chooses, and a stored choice
    // holds until a flag says otherwise.
    void id3v2VersionIsChosen_data()
    {
        QTest::addColumn<int>("stored");  // 0: nothing stored, as for a new user
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<int>("written");
        QTest::newRow("new user") << 0 << QStringList{} << 3;
        QTest::newRow("--id3v2 4") << 0 << QStringList{"--id3v2", "4"} << 4;
        QTest::newRow("stored 4") << 4 << QStringList{} << 4;
        QTest::newRow("stored 4, --id3v2 3") << 4 << QStringList{"--id3v2", "3"} << 3;
    }
    void id3v2VersionIsChosen()
    {
        QFETCH(int, stored);
        QFETCH(QStringList, flags);
        QFETCH(int, written);
        CreateSettingsKey();
        OutputSettings options;
        // With 0 the options keep the version they are constructed with, so saving them gives the
        // same result as a user who never chose one.
        if (stored != 0)
            options.SetId3v2Version(stored);
        QVERIFY(SaveOutputOptions(options));
        // A LIST chunk with a single title. Its size 0x0e is 14: 4 for INFO, 4 for INAM, 4 for the
        // inner size and 2 for the letter A with its NUL. With the 8 bytes of LIST and its size
        // that makes 22, given explicitly because the data contains NUL bytes.
        const QByteArray list("LIST\x0e\0\0\0INFOINAM\x02\0\0\0A\0", 22);
        QVERIFY(WriteBytes(Path("titled.wav"), MakeWav(Tone(440, 22050, 1, 0.2), list)));
        // Both commands have to follow the same stored choice and the same flag, so each row runs
        // them one after the other.
        for (const QString command : {"encode", "convert"}) {
            // Both commands write the same target, so without this the convert pass could succeed
            // on the file that encode left.
            QFile::remove(Path("titled.mp3"));
            QStringList args = QStringList{command} + flags;
            args << Path("titled.wav");
            // encode is given its target by name. convert is given only a folder and derives
            // titled.mp3 from the source's name.
            if (command == "encode")
                args << Path("titled.mp3");
            else
                args << "--output-dir" << Path("");
            const CliResult r = Cli(args);
            QCOMPARE(r.exitCode, 0);
            // An ID3v2 tag starts with the letters ID3 followed by one byte for the major version,
            // so version 3 reads 49 44 33 03 in hexadecimal.
            QCOMPARE(ReadBytes(Path("titled.mp3")).left(4), QByteArray("ID3") + char(written));
        }
        QVERIFY(SaveOutputOptions(OutputSettings()));
    }

    // Whatever --vbr-header says, an MP3 written to a file has the header that tells its
    // encoder's delay and padding: what the header promises is exactly the source's length, and
    // the estimated playing time stays that of the source.
    void encodedFileIsGaplessWhateverTheHeaderFlag_data()
    {
        QTest::addColumn<QStringList>("flags");
        // The header frame is marked Info when the rate is constant and Xing when it is variable,
        // so only the row with --vbr expects Xing.
        QTest::addColumn<QString>("header");
        QTest::newRow("no flags") << QStringList() << "Info";
        QTest::newRow("--no-vbr-header") << QStringList{"--no-vbr-header"} << "Info";
        QTest::newRow("--vbr-header") << QStringList{"--vbr-header"} << "Info";
        QTest::newRow("--vbr --no-vbr-header") << QStringList{"--vbr", "--max-bitrate", "320", "--no-vbr-header"}
                                               << "Xing";
    }
    void encodedFileIsGaplessWhateverTheHeaderFlag()
    {
        QFETCH(QStringList, flags);
        QFETCH(QString, header);
        // Two and a half seconds are 110250 samples per channel. That is no multiple of 1152, so
        // the encoder has to pad, and the half second shows how playing times are rounded.
        const Pcm tone = Tone(440, 44100, 2, 2.5);
        QVERIFY(WriteBytes(Path("gapless.wav"), MakeWav(tone)));
        const QString mp3 = Path("gapless.mp3");
        QCOMPARE(Cli(QStringList{"encode"} + flags + QStringList{Path("gapless.wav"), mp3}).exitCode, 0);
        const CliResult info = Cli({"info", "--json", mp3});
        QCOMPARE(info.exitCode, 0);
        const QJsonObject file = QJsonDocument::fromJson(info.out).array().at(0).toObject();
        const QJsonObject mpeg = file.value("mpeg").toObject();
        QCOMPARE(mpeg.value("vbr_header").toString(), header);
        // Each frame holds 1152 samples per channel. If there are 97 frames, they hold 111744, and
        // the delay and padding must add up to 1494 to leave the 110250 of the source.
        QCOMPARE(mpeg.value("frames").toInteger() * 1152 - mpeg.value("encoder_delay").toInteger()
                     - mpeg.value("encoder_padding").toInteger(),
                 tone.Frames());
        // 2.5 seconds are reported as 2, so the time is cut to whole seconds, not rounded up. info
        // and length must agree on this.
        QCOMPARE(file.value("duration_s").toInteger(), 2);
        QCOMPARE(Cli({"length", mp3}).out, "2\t" + mp3.toUtf8() + "\n");
        // Decoding has to drop the delay and padding that the header tells of; otherwise the count
        // would come out as whole frames.
        QCOMPARE(DecodeMp3(mp3).Frames(), tone.Frames());
    }

    // ReplayGain tags unless told otherwise; the last of the two flags holds.
    void replayGainFlags_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("flags");
        QTest::addColumn<bool>("written");
        QTest::newRow("encode") << "encode" << QStringList() << true;
        QTest::newRow("encode --no-replaygain") << "encode" << QStringList{"--no-replaygain"} << false;
        QTest::newRow("encode, last flag holds") << "encode" << QStringList{"--no-replaygain", "--replaygain"}
                                                 << true;
        QTest::newRow("convert") << "convert" << QStringList() << true;
        QTest::newRow("convert --no-replaygain") << "convert" << QStringList{"--no-replaygain"} << false;
    }
    void replayGainFlags()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, flags);
        QFETCH(bool, written);
        const QString in = Path("rg-in");
        const QString out = Path("rg-out");
        // Both folders start empty for each row, so an a.mp3 from the row before cannot be
        // mistaken for this one's, and convert finds just the two files written below.
        QDir(in).removeRecursively();
        QDir(out).removeRecursively();
        QDir().mkpath(in);
        QDir().mkpath(out);
        for (const QString name : {"a", "b"})
            QVERIFY(WriteBytes(in + "/" + name + ".wav", MakeWav(Tone(440, 44100, 2, 1.0))));
        // encode handles a.wav alone while convert is given the whole folder, but either way the
        // result to inspect is a.mp3 in the output folder.
        const QStringList args = command == "encode"
                                     ? QStringList{in + "/a.wav", out + "/a.mp3"}
                                     : QStringList{"--output-dir", out, in};
        QCOMPARE(Cli(QStringList{command} + flags + args).exitCode, 0);
        const QByteArray mp3 = ReadBytes(out + "/a.mp3");
        QCOMPARE(mp3.contains("REPLAYGAIN_TRACK_GAIN"), written);
        QCOMPARE(mp3.contains("REPLAYGAIN_TRACK_PEAK"), written);
        // Two untagged files of one folder are singles, not an album: no album gain.
        QVERIFY(!mp3.contains("REPLAYGAIN_ALBUM_GAIN"));
    }

    void existingTargetIsReplaced()
    {
        QVERIFY(WriteBytes(Path("old.mp3"), QByteArray(1000000, 'x')));
        QCOMPARE(Cli({"encode", Path("tone.wav"), Path("old.mp3")}).exitCode, 0);
        // One second of MP3 takes at most 40000 bytes of audio even at 320 kbit/s. A result under
        // 100000 therefore shows that the old million bytes were replaced, not overwritten only at
        // the front.
        QVERIFY(ReadBytes(Path("old.mp3")).size() < 100000);
    }

    void decodeWritesAWav()
    {
        QCOMPARE(Cli({"encode", "--vbr-header", Path("tone.wav"), Path("rt.mp3")}).exitCode, 0);
        const CliResult r = Cli({"decode", Path("rt.mp3"), Path("rt.wav")});
        QCOMPARE(r.exitCode, 0);
        // The count equals that of tone.wav. Whole frames would give a multiple of 1152, such as
        // 39 * 1152 = 44928, so the encoder's delay and padding must have been removed.
        QCOMPARE(ReadWav(Path("rt.wav")).Frames(), 44100);
    }

    // A run that fails says so in one line, its reason naming the file it stumbled on, and
    // leaves no target.
    void failedRunIsOneLineWithItsReason_data()
    {
        // The rows only put paths together; the files they need are made in the test itself. The
        // target must be the last argument of every row, since the test takes it from there.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("named");
        QTest::newRow("encode: no source") << QStringList{"encode", Path("missing.wav"), Path("missing.mp3")}
                                           << Path("missing.wav");
        QTest::newRow("encode: no target folder")
            << QStringList{"encode", Path("tone.wav"), Path("no/such/x.mp3")} << Path("no/such/x.mp3");
        QTest::newRow("encode: no audio") << QStringList{"encode", Path("junk.mp3"), Path("junk-enc.mp3")}
                                          << Path("junk.mp3");
        QTest::newRow("encode: an MP3") << QStringList{"encode", Path("fail.mp3"), Path("again.mp3")}
                                        << Path("fail.mp3");
        QTest::newRow("decode: no source") << QStringList{"decode", Path("missing.mp3"), Path("missing.wav")}
                                           << Path("missing.mp3");
        QTest::newRow("decode: not an MP3") << QStringList{"decode", Path("junk.mp3"), Path("junk.wav")}
                                            << Path("junk.mp3");
        QTest::newRow("decode: no target folder")
            << QStringList{"decode", Path("fail.mp3"), Path("no/such/x.wav")} << Path("no/such/x.wav");
    }
    void failedRunIsOneLineWithItsReason()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, named);
        // The text is 16 bytes long, so the file has 1024. It is pure ASCII and has no 0xFF byte,
        // so no MPEG frame header can be found in it.
        QVERIFY(WriteBytes(Path("junk.mp3"), QByteArray("not audio at all").repeated(64)));
        // A real MP3 serves both as a source that encode must refuse and as a good source for a
        // decode whose target folder is missing. It is made once and kept for the rows that
        // follow.
        if (!QFile::exists(Path("fail.mp3")))
            QCOMPARE(Cli({"encode", Path("tone.wav"), Path("fail.mp3")}).exitCode, 0);
        const QString target = args.last();
        // A target left by an earlier run would make the last check fail for the wrong reason, so
        // it is removed first.
        QFile::remove(target);
        const CliResult r = Cli(args);
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.startsWith("wendrake-cli: "), r.err.constData());
        // The text must end in a newline and contain no other, which rules out both a second
        // message and a usage text.
        QVERIFY2(r.err.endsWith('\n') && r.err.count('\n') == 1, r.err.constData());
        QVERIFY2(r.err.contains(QFile::encodeName(named)), r.err.constData());
        QVERIFY(!QFile::exists(target));
    }

    void lengthPrintsOneLinePerFile()
    {
        QCOMPARE(Cli({"encode", "--vbr-header", Path("tone.wav"), Path("len.mp3")}).exitCode, 0);
        QVERIFY(WriteBytes(Path("empty.mp3"), QByteArray()));
        // The empty file stands between two good ones to show that a failure does not stop the
        // run: the files around it are still printed, and one named twice is printed twice. The
        // exit code is nevertheless 1.
        const CliResult r = Cli({"length", Path("len.mp3"), Path("empty.mp3"), Path("len.mp3")});
        QCOMPARE(r.exitCode, 1);
        const QByteArray line = "1\t" + Path("len.mp3").toUtf8() + "\n";
        QCOMPARE(r.out, line + line);
        QCOMPARE(r.err, "wendrake-cli: '" + Path("empty.mp3").toUtf8() + "' No frame found.\n");
        QCOMPARE(Cli({"length", Path("len.mp3")}).exitCode, 0);
    }

    // A file that is not there, or a folder, is said so in the tool's own words, whatever its name
    // claims, by the commands that read one file or describe files.
    void anUnopenableFileIsSaidSo_data()
    {
        // The paths with gone in their names must not be created by any test in this folder, or
        // these rows would no longer meet a missing file.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        const QString gone = Path("gone.mp3");
        const QString goneWav = Path("gone.wav");
        const QString folder = QDir::tempPath();
        const QString absent = QStringLiteral("No such file or directory");
        QTest::newRow("length") << QStringList{"length", gone} << gone << absent;
        QTest::newRow("length, a WAV's name") << QStringList{"length", goneWav} << goneWav << absent;
        QTest::newRow("length, a folder") << QStringList{"length", folder} << folder << "it is a folder";
        QTest::newRow("info") << QStringList{"info", gone} << gone << absent;
        QTest::newRow("info, a WAV's name") << QStringList{"info", goneWav} << goneWav << absent;
        QTest::newRow("info, a folder") << QStringList{"info", folder} << folder << "it is a folder";
        QTest::newRow("info --json") << QStringList{"info", "--json", gone} << gone << absent;
        QTest::newRow("encode") << QStringList{"encode", goneWav, Path("gone-out.mp3")} << goneWav << absent;
        QTest::newRow("decode") << QStringList{"decode", gone, Path("gone-out.wav")} << gone << absent;
        // Opening a FIFO would wait for a writer that never comes.
        const QString fifo = Path("fifo.mp3");
        const QString notRegular = QStringLiteral("it is not a regular file but a FIFO");
        QTest::newRow("length, a FIFO") << QStringList{"length", fifo} << fifo << notRegular;
        QTest::newRow("info, a FIFO") << QStringList{"info", fifo} << fifo << notRegular;
    }
    void anUnopenableFileIsSaidSo()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, path);
        QFETCH(QString, reason);
        // Passing both values to one arg() call fills them in a single pass, so a percent sign in
        // the path is not taken for a placeholder.
        const QString said = QStringLiteral("Cannot open %1: %2").arg(path, reason);
        // mkfifo fails if the name is already taken, and two rows use the same FIFO, so it is made
        // only when it is not there yet.
        if (path.endsWith("fifo.mp3") && !QFileInfo::exists(path))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        const CliResult r = Cli(args);
        QCOMPARE(r.exitCode, 1);
        // With --json the message is the error field of the file's entry on standard output, so a
        // program reading the JSON gets it there. Without it, the same words come on standard
        // error after the tool's name.
        if (args.contains("--json")) {
            const QJsonArray results = QJsonDocument::fromJson(r.out).array();
            QCOMPARE(results.size(), 1);
            QCOMPARE(results.first().toObject().value("error").toString(), said);
        } else {
            QCOMPARE(r.err, "wendrake-cli: " + said.toUtf8() + "\n");
        }
    }

    // A WAV named .mp3 is a WAV to every command, which says what its name hides: info and
    // length read it as the WAV it is; decode refuses it by what it is.
    void aWavNamedMp3IsAWav_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        const QByteArray path = Path("wav.mp3").toUtf8();
        // The note goes to standard error, so standard output holds the same text as for a WAV
        // with its proper name and can still be read by a script.
        const QByteArray note = "wendrake-cli: note: " + path + " is a WAV file\n";
        QTest::newRow("info") << "info" << 0 << path + "\n  Kind: WAV, Signed 16 bit PCM, 44100 Hz, 2 channels" << note;
        QTest::newRow("length") << "length" << 0 << "1\t" + path + "\n" << note;
        QTest::newRow("decode") << "decode" << 1 << QByteArray()
                                << "wendrake-cli: Cannot convert " + path + ": it is a WAV file, not an MP3 file\n";
    }
    void aWavNamedMp3IsAWav()
    {
        QFETCH(QString, command);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        QVERIFY(WriteBytes(Path("wav.mp3"), MakeWav(Tone(440, 44100, 2, 1.0))));
        QStringList args{command, Path("wav.mp3")};
        // decode is given a target so that it fails because of its source and not for a missing
        // argument; the last check then shows that the refusal left no file.
        if (command == "decode")
            args << Path("wav-decoded.wav");
        const CliResult r = Cli(args);
        QCOMPARE(r.exitCode, exitCode);
        // Only the beginning is compared, which lets info print further details after the
        // channels.
        QVERIFY2(r.out.startsWith(out), r.out.constData());
        QCOMPARE(r.err, err);
        QVERIFY(!QFile::exists(Path("wav-decoded.wav")));
    }

    // And the other way round: an MP3 named .wav has its estimated length and takes tags.
    void anMp3NamedWavIsAnMp3()
    {
        // The target's name does not choose the format: encode writes an MP3 even under .wav. That
        // gives the file needed here, and --no-replaygain leaves it without a tag.
        QCOMPARE(Cli({"encode", "--no-replaygain", Path("tone.wav"), Path("mp3.wav")}).exitCode, 0);
        CliResult r = Cli({"length", Path("mp3.wav")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, "1\t" + Path("mp3.wav").toUtf8() + "\n");
        QCOMPARE(r.err, "wendrake-cli: note: " + Path("mp3.wav").toUtf8() + " is an MP3 file\n");
        QCOMPARE(Cli({"tag", Path("mp3.wav"), "--title", "Named wrong"}).exitCode, 0);
        r = Cli({"tag", Path("mp3.wav")});
        QVERIFY2(r.out.startsWith("Title: Named wrong\n"), r.out.constData());
    }

    void tagShowsAndWrites()
    {
        QCOMPARE(Cli({"encode", "--no-replaygain", Path("tone.wav"), Path("tag.mp3")}).exitCode, 0);  // untagged
        const qsizetype untagged = ReadBytes(Path("tag.mp3")).size();
        CliResult r = Cli({"tag", Path("tag.mp3"), "--title", "Über", "--genre", "rock", "--year", "2007"});
        QCOMPARE(r.exitCode, 0);
        // An ID3v1 tag is a block of 128 bytes at the end of the file. Growth by exactly that much
        // shows that the audio is untouched and that no other tag was added.
        QCOMPARE(ReadBytes(Path("tag.mp3")).size(), untagged + 128);
        // The second change names only the artist and genre. The title and year must survive it,
        // while 125 replaces rock, so a genre can be given by number as well as by name.
        r = Cli({"tag", Path("tag.mp3"), "--artist", "Band", "--genre", "125"});
        QCOMPARE(r.exitCode, 0);
        r = Cli({"tag", Path("tag.mp3")});
        QCOMPARE(r.exitCode, 0);
        // The literal is split after \x9C because b and e are hexadecimal digits and would
        // otherwise be read as part of the escape. The two bytes before the split are the letter Ü
        // in UTF-8.
        QCOMPARE(r.out, QByteArray("Title: \xC3\x9C"
                                   "ber\nArtist: Band\nAlbum: \nYear: 2007\nComment: \n"
                                   "Genre: Dance Hall (125)\n"));
        // An unknown genre name and a year longer than the four characters ID3v1 has for it are
        // wrong arguments, hence 2. A file too short to be an MP3 is a failed run, hence 1, and
        // its five bytes must stay as they are.
        QCOMPARE(Cli({"tag", Path("tag.mp3"), "--genre", "Polka Metal"}).exitCode, 2);
        QCOMPARE(Cli({"tag", Path("tag.mp3"), "--year", "20070"}).exitCode, 2);
        QVERIFY(WriteBytes(Path("short.mp3"), "short"));
        r = Cli({"tag", Path("short.mp3"), "--title", "x"});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(ReadBytes(Path("short.mp3")), QByteArray("short"));
    }

    // Only an MP3, by its content, takes an ID3v1 tag: a FLAC or a WAV file (whatever its name)
    // is left byte for byte as it was, shown or changed.
    void tagRefusesWhatIsNoMp3_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("change");
        // The FLAC file is made here and not in the test because its bytes are a column of the
        // table.
        QVERIFY(WriteSoundFile(Path("made.flac"), Tone(440, 44100, 2, 0.5), SoundFileKind::Flac16));
        const QByteArray flac = ReadBytes(Path("made.flac"));
        const QByteArray wav = MakeWav(Tone(440, 44100, 2, 0.5));
        QTest::newRow("FLAC changed") << "a.flac" << flac << true;
        QTest::newRow("FLAC shown") << "a.flac" << flac << false;
        QTest::newRow("WAV changed") << "a.wav" << wav << true;
        QTest::newRow("FLAC named .mp3") << "flac.mp3" << flac << true;
        QTest::newRow("WAV named .mp3") << "wav.mp3" << wav << true;
    }
    void tagRefusesWhatIsNoMp3()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, change);
        // The file is written anew for each row, since rows share names and the last check
        // compares it with exactly these bytes.
        QVERIFY(WriteBytes(Path(name), bytes));
        QStringList args{"tag", Path(name)};
        // Without an option that changes something, tag only shows the tags, and that has to be
        // refused in the same way.
        if (change)
            args << "--title" << "Nope";
        const CliResult r = Cli(args);
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out, QByteArray());
        QVERIFY2(r.err.startsWith("wendrake-cli: " + Path(name).toUtf8() + ": not an MP3 file"), r.err);
        QCOMPARE(ReadBytes(Path(name)), bytes);
    }

    // A WAV's LIST/INFO tags reach the MP3 (both tags) unless --no-tags; tag shows both and
    // --track changes both.
    void tagsTravelAndTagShowsBoth()
    {
        QByteArray info = "INFO";
        for (const auto& [id, text] : {std::pair{"INAM", "Song"}, {"IART", "Band"}, {"ITRK", "7/9"}}) {
            const QByteArray body = QByteArray(text) + '\0';
            // Each entry is a four-letter name, a size of four bytes with the lowest first, and
            // the text with its NUL. The texts are short enough for the size to fit in one byte,
            // so three zero bytes complete it.
            info += QByteArray(id) + char(body.size()) + QByteArray(3, '\0') + body;
            // RIFF chunks start at even offsets, so an odd body gets a zero byte that its size
            // does not count. Song and Band with their NUL are 5 bytes and are padded; 7/9 with
            // its NUL is 4 and is not.
            if (body.size() % 2)
                info += '\0';
        }
        // The size is 4 for INFO, 14 each for title and artist, and 12 for the track, 44 in all.
        // As above, only the lowest byte is filled in, so the list must stay short.
        const QByteArray list = "LIST" + QByteArray(1, char(info.size())) + QByteArray(3, '\0') + info;
        QVERIFY(WriteBytes(Path("tagged.wav"), MakeWav(Tone(440, 44100, 2, 0.5), list)));

        QCOMPARE(Cli({"encode", "--no-tags", "--no-replaygain", Path("tagged.wav"), Path("untagged.mp3")}).exitCode,
                 0);
        QVERIFY(!ReadBytes(Path("untagged.mp3")).startsWith("ID3"));
        QCOMPARE(Cli({"encode", Path("tagged.wav"), Path("tagged.mp3")}).exitCode, 0);
        QVERIFY(ReadBytes(Path("tagged.mp3")).startsWith("ID3\x03"));  // a new user's tag: ID3v2.3
        CliResult r = Cli({"tag", Path("tagged.mp3")});
        QCOMPARE(r.exitCode, 0);
        // ID3v1 has a single byte for the track and so shows 7, while the ID3v2 tag keeps the text
        // 7/9. Genre 255 is the ID3v1 value for none.
        QCOMPARE(r.out,
                 QByteArray("Title: Song\nArtist: Band\nAlbum: \nYear: \nComment: \nGenre: (none) (255)\n"
                            "Track: 7\nID3v2.3 tag:\n  Title: Song\n  Artist: Band\n  Track: 7/9\n"));

        r = Cli({"tag", Path("tagged.mp3"), "--track", "8", "--album", "Record"});
        QCOMPARE(r.exitCode, 0);
        r = Cli({"tag", Path("tagged.mp3")});
        QVERIFY2(r.out.contains("Album: Record\nYear: \nComment: \nGenre: (none) (255)\nTrack: 8\n"), r.out);
        // The option gave only 8, yet the ID3v2 tag reads 8/9: the total already stored is kept
        // when the track number changes.
        QVERIFY2(r.out.contains("  Album: Record\n  Track: 8/9\n"), r.out);
        // 255 is the largest number that fits the one byte of ID3v1, so 256 is refused as a wrong
        // argument.
        QCOMPARE(Cli({"tag", Path("tagged.mp3"), "--track", "256"}).exitCode, 2);

        // And back to WAV: the tags follow unless --no-tags.
        QCOMPARE(Cli({"decode", Path("tagged.mp3"), Path("back.wav")}).exitCode, 0);
        QVERIFY(ReadBytes(Path("back.wav")).contains("INAM\x05\0\0\0Song"));
        QCOMPARE(Cli({"decode", "--no-tags", Path("tagged.mp3"), Path("bare.wav")}).exitCode, 0);
        QVERIFY(!ReadBytes(Path("bare.wav")).contains("LIST"));
    }

    void failuresExitWith1AndSayWhy_data()
    {
        // The reasons are parts of the message and not the whole of it, because the test looks for
        // them anywhere in standard error.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("missing wav") << QStringList{"encode", Path("none.wav"), Path("x.mp3")}
                                     << QByteArray("No such file");
        // A file that is none of the kinds read is not called a WAV, whatever its name says.
        QTest::newRow("not a wav") << QStringList{"encode", Path("cli_test_self.txt"), Path("x.mp3")}
                                   << ("Cannot read " + Path("cli_test_self.txt")
                                       + ": it is not a WAV, FLAC, AIFF, Ogg Vorbis or Opus file").toUtf8();
        QTest::newRow("text named .wav") << QStringList{"encode", Path("text.wav"), Path("x.mp3")}
                                         << ("Cannot read " + Path("text.wav")
                                             + ": it is not a WAV, FLAC, AIFF, Ogg Vorbis or Opus file").toUtf8();
        QTest::newRow("text named .wav, its length") << QStringList{"length", Path("text.wav")}
                                                     << ("Cannot read " + Path("text.wav") + ": it is not a WAV").toUtf8();
        QTest::newRow("a wav cut short") << QStringList{"encode", Path("cut.wav"), Path("x.mp3")}
                                         << ("Cannot read the WAV file " + Path("cut.wav") + ": ").toUtf8();
        QTest::newRow("not an mp3") << QStringList{"decode", Path("cli_test_self.txt"), Path("x.wav")}
                                    << QByteArray("not an MP3 file");
        QTest::newRow("an mp3 to encode") << QStringList{"encode", Path("self.mp3"), Path("x.mp3")}
                                          << QByteArray("Cannot read the MP3 file");
    }
    void failuresExitWith1AndSayWhy()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, reason);
        QVERIFY(WriteBytes(Path("cli_test_self.txt"), QByteArray("plain text\n").repeated(100)));
        // 300 copies of a bare MPEG 1 Layer III frame header with no audio behind them. It is
        // enough for the file to be taken for an MP3 by its content, so encode names that kind in
        // its refusal. The length 4 is given because the last byte is NUL.
        QVERIFY(WriteBytes(Path("self.mp3"), QByteArray("\xff\xfb\x90\x00", 4).repeated(300)));
        QVERIFY(WriteBytes(Path("text.wav"), QByteArray("plain text\n").repeated(100)));
        // Twenty bytes are less than the 44 of the smallest usual PCM header. The file still
        // begins as a WAV, so the message calls it one, unlike the text file named .wav.
        QVERIFY(WriteBytes(Path("cut.wav"), MakeWav(Tone(440, 8000, 1, 0.1)).left(20)));
        const CliResult r = Cli(args);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(reason), r.err.constData());
        QCOMPARE(r.err.count('\n'), 1);
    }
};

// The moc output has to be included in this file because the class with Q_OBJECT is defined here
// and not in a header.
WENDRAKE_TEST(CliTest)
#include "cli_test.moc"
