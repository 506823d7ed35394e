/*
 * Makes MP3 files on the spot, decodes them to WAV with Transcoder::DecodeToWav and checks the
 * sample counts, header bytes, pitch, log text and what is left on disk. Most tests encode a tone,
 * some then cut, join or extend its bytes, and the decode is held against the tone or against the
 * decode of the untouched file. The files share one folder that is made once and not emptied
 * between tests, so a test that expects no target uses a name of its own or removes the file
 * first. After each test the system's temporary folder must hold no leftover output.
 */
#include "core/io/log.h"
#include "core/convert/target_check.h"
#include "core/convert/transcoder.h"
#include "core/mpeg/audio_file_scan.h"
#include "core/mpeg/stream_end.h"
#include "core/io/file.h"
#include "core/io/known_folders.h"
#include "core/audio/pcm_source.h"
#include "support/audio.h"
#include "support/test_main.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTest>

using namespace test;

namespace {

// Only joins the path and makes no folder: initTestCase must have made "decode" before anything is
// written there.
QString Path(const QString& name)
{
    return TestHome() + "/decode/" + name;
}

// For the tests that demand the source's exact frame count. The others take PlainEncoderSettings
// and allow a margin, or compare two decodes.
EncoderSettings GaplessConfig()
{
    EncoderSettings config = PlainEncoderSettings();
    config.vbrHeader = 1;  // the Info tag carries the encoder delay and padding
    return config;
}

// Each byte passes through uchar first, since a plain char of 0x80 or more may be negative and
// would set all the higher bits when widened. The bytes 44 AC 00 00 give 0x44 | 0xAC << 8 = 44100.
// The caller must know that four bytes exist at that offset.
uint32_t Le32At(const QByteArray& b, int at)
{
    return uint32_t(uchar(b[at])) | uint32_t(uchar(b[at + 1])) << 8 | uint32_t(uchar(b[at + 2])) << 16
           | uint32_t(uchar(b[at + 3])) << 24;
}

uint16_t Le16At(const QByteArray& b, int at)
{
    return uint16_t(uchar(b[at]) | uchar(b[at + 1]) << 8);
}

// A pipe target's samples wait in a nameless scratch file; where the file system cannot make
// one, in a named one that is unlinked at once.
QStringList LeftoverTemporaryFiles()
{
    return TakeTemporaryOutputsIn(platform::TempFolder());
}

}  // namespace

class DecodeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test. The log is needed too, as appendedJunkAddsNoSamples reads
    // its text back.
    void initTestCase()
    {
        QDir().mkpath(TestHome() + "/decode");
        InitLog();
    }

    // Qt Test calls this after every test function and every data row, so a leftover is reported
    // against the row that made it.
    void cleanup() { QCOMPARE(LeftoverTemporaryFiles(), QStringList()); }

    // Two seconds are 88200 samples a channel, which is 76.56 MP3 frames of 1152. The stream can
    // only hold whole frames, so an equal count shows that the encoder's delay and padding were
    // trimmed away.
    void gaplessRoundTripGivesTheSameSamples()
    {
        const Pcm tone = Tone(440, 44100, 2, 2.0);
        QVERIFY(EncodeToMp3(tone, Path("tone.mp3"), GaplessConfig()));
        QList<int> progress;
        Transcoder transcoder([&progress](int p) { progress << p; });
        QVERIFY(transcoder.DecodeToWav(Path("tone.mp3"), Path("tone.wav")));
        const Pcm back = ReadWav(Path("tone.wav"));
        QCOMPARE(back.rate, 44100);
        QCOMPARE(back.channels, 2);
        QCOMPARE(back.Frames(), tone.Frames());
        QVERIFY(std::abs(DominantFrequency(back) - 440.0) < 440.0 * 0.02);
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.last(), 100);
    }

    void everyStreamGivesA16BitStereoHeader_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("bitRate");
        QTest::newRow("MPEG 1 mono") << 44100 << 3 << 128;
        QTest::newRow("MPEG 1 32000") << 32000 << 0 << 128;
        QTest::newRow("MPEG 2 22050") << 22050 << 0 << 64;
        QTest::newRow("MPEG 2 16000 mono") << 16000 << 3 << 64;  // room in a frame for the Info tag
        QTest::newRow("MPEG 2.5 11025") << 11025 << 0 << 32;
        QTest::newRow("MPEG 2.5 8000 mono") << 8000 << 3 << 64;
    }
    // The WAV is 16-bit stereo whatever the MP3's channel count, so one sample frame is 4 bytes.
    // The header is checked field by field at fixed offsets, then the sample count against the
    // tone's.
    void everyStreamGivesA16BitStereoHeader()
    {
        QFETCH(int, rate);
        QFETCH(int, mode);
        QFETCH(int, bitRate);
        EncoderSettings config = GaplessConfig();
        config.mode = platform::ChannelMode(mode);
        config.bitRate = uint32_t(bitRate);
        // The row's tag is part of the name, so each row has its own files.
        const QString mp3 = Path(QStringLiteral("rate-%1.mp3").arg(QTest::currentDataTag()));
        const Pcm tone = Tone(300, rate, mode == 3 ? 1 : 2, 1.0);
        QVERIFY(EncodeToMp3(tone, mp3, config));
        QCOMPARE(DecodeMp3(mp3).rate, rate);  // the stream really is at that rate

        Transcoder transcoder(Transcoder::ProgressSink{});
        QVERIFY(transcoder.DecodeToWav(mp3, mp3 + ".wav"));
        const QByteArray wav = ReadBytes(mp3 + ".wav");
        // Must come before the reads at fixed offsets, and keeps the subtraction below from
        // wrapping around.
        QVERIFY(wav.size() > 44);
        const auto data = uint32_t(wav.size() - 44);
        QCOMPARE(wav.left(4), QByteArray("RIFF"));
        // The RIFF size leaves out its own first 8 bytes: of the 44 header bytes 36 remain, plus
        // the samples.
        QCOMPARE(Le32At(wav, 4), data + 36);
        QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(Le32At(wav, 16), 16u);
        QCOMPARE(Le16At(wav, 20), 1);
        QCOMPARE(Le16At(wav, 22), 2);
        QCOMPARE(Le32At(wav, 24), uint32_t(rate));
        // Bytes per second: two channels of two bytes each, so 176400 at 44100 Hz.
        QCOMPARE(Le32At(wav, 28), uint32_t(rate * 4));
        QCOMPARE(Le16At(wav, 32), 4);
        QCOMPARE(Le16At(wav, 34), 16);
        QCOMPARE(wav.mid(36, 4), QByteArray("data"));
        QCOMPARE(Le32At(wav, 40), data);
        QCOMPARE(int64_t(data / 4), tone.Frames());
        const Pcm back = ReadWav(mp3 + ".wav");
        QVERIFY(std::abs(DominantFrequency(back, 1) - 300.0) < 300.0 * 0.03);  // mono reaches both channels
    }

    // The common tagged file: an ID3v2.4 tag with a large picture in front of the audio (and an
    // ID3v1 tag behind it). Its length and its decoding come from the audio alone.
    void largeId3v2TagInFrontChangesNothing()
    {
        const Pcm tone = Tone(440, 44100, 2, 3.0);
        QVERIFY(EncodeToMp3(tone, Path("plain.mp3"), GaplessConfig()));
        // An APIC frame of 300 kB of picture bytes; the tag's size is synchsafe.
        QByteArray picture(300000, '\0');
        // 7919 is 239 modulo 256 and odd, so the bytes run through all 256 values and then repeat.
        // Each 0xFF is followed by 0xFF + 239 = 0xEE modulo 256, whose top three bits are set:
        // with the 0xFF that makes the eleven set bits of a frame sync.
        for (qsizetype i = 0; i < picture.size(); ++i)
            picture[i] = char((i * 7919) & 0xFF);  // pseudo-random, frame sync patterns included
        QByteArray apicBody;
        apicBody += char(0);  // Latin-1 text
        apicBody += "image/jpeg";
        apicBody += char(0);
        apicBody += char(3);  // the front cover
        apicBody += "cover";
        apicBody += char(0);
        apicBody += picture;
        // Seven bits to a byte, highest first, so that no size byte has its top bit set and the
        // size cannot look like a frame sync. The frame body here is 19 + 300000 = 300019 bytes,
        // which becomes 00 12 27 73. Values of 2^28 or more would lose their top bits.
        auto synchsafe = [](uint32_t v) {
            QByteArray bytes;
            for (int shift : {21, 14, 7, 0})
                bytes += char((v >> shift) & 0x7F);
            return bytes;
        };
        // In ID3v2.4 the frame's size is synchsafe like the tag's, and it leaves out the frame's
        // 10-byte header. The two zero bytes are the frame's flags.
        const QByteArray apic =
            "APIC" + synchsafe(uint32_t(apicBody.size())) + QByteArray(2, '\0') + apicBody;
        // The length 6 is given because the literal holds zero bytes, at the first of which the
        // array would otherwise end. The tag size leaves out the tag's own 10-byte header.
        const QByteArray tag = QByteArray("ID3\x04\x00\x00", 6) + synchsafe(uint32_t(apic.size())) + apic;
        const QByteArray id3v1 = "TAG" + QByteArray(125, '\0');
        QVERIFY(WriteBytes(Path("tagged.mp3"), tag + ReadBytes(Path("plain.mp3")) + id3v1));

        // A length reckoned from the whole file's size would count the 300 kB of tag as audio, so
        // both files must give the same 3 seconds.
        QCOMPARE(GetEstimatedLength(Path("plain.mp3")), 3u);
        QCOMPARE(GetEstimatedLength(Path("tagged.mp3")), 3u);
        Transcoder transcoder([](int) {});
        QVERIFY(transcoder.DecodeToWav(Path("tagged.mp3"), Path("tagged.wav")));
        QVERIFY(transcoder.DecodeToWav(Path("plain.mp3"), Path("plain.wav")));
        QCOMPARE(ReadWav(Path("tagged.wav")).samples, ReadWav(Path("plain.wav")).samples);
        QCOMPARE(ReadWav(Path("tagged.wav")).Frames(), tone.Frames());
    }

    // A source that ends early is no failure here: the run succeeds with what it could decode.
    // Half of the 88200 sample frames is 44100, and the bounds allow 39690 to 48510.
    void fileBrokenOffHalfwayGivesWhatWasDecoded()
    {
        const Pcm tone = Tone(440, 44100, 2, 2.0);
        QVERIFY(EncodeToMp3(tone, Path("whole.mp3"), PlainEncoderSettings()));
        const QByteArray whole = ReadBytes(Path("whole.mp3"));
        QVERIFY(WriteBytes(Path("half.mp3"), whole.left(whole.size() / 2 + 77)));
        Transcoder transcoder(Transcoder::ProgressSink{});
        QVERIFY(transcoder.DecodeToWav(Path("half.mp3"), Path("half.wav")));
        const Pcm back = ReadWav(Path("half.wav"));
        QVERIFY(back.Frames() > tone.Frames() * 45 / 100);
        QVERIFY(back.Frames() < tone.Frames() * 55 / 100);
    }

    // Unlike junk behind the last frame, garbage in the middle has music after it, so the decoder
    // must find the next real frame and go on. The insertion may split a frame, hence the
    // allowance of a tenth of the length.
    void garbageBetweenFramesIsSkipped()
    {
        const Pcm tone = Tone(440, 44100, 2, 2.0);
        QVERIFY(EncodeToMp3(tone, Path("clean.mp3"), PlainEncoderSettings()));
        QByteArray bytes = ReadBytes(Path("clean.mp3"));
        QByteArray garbage(3000, '\0');
        // A fixed seed gives the same garbage on every run, so a failure can be repeated.
        QRandomGenerator random(7);
        for (char& c : garbage)
            c = char(random.bounded(256));
        bytes.insert(bytes.size() / 2, garbage);
        QVERIFY(WriteBytes(Path("dirty.mp3"), bytes));
        Transcoder transcoder(Transcoder::ProgressSink{});
        QVERIFY(transcoder.DecodeToWav(Path("dirty.mp3"), Path("dirty.wav")));
        const Pcm back = ReadWav(Path("dirty.wav"));
        QVERIFY(back.Frames() > tone.Frames() * 9 / 10);
        QVERIFY(std::abs(DominantFrequency(back) - 440.0) < 440.0 * 0.03);
    }

    // Random bytes after the last frame hold sync patterns that an unlimited resync plays as
    // noise at full scale. They add no sample: the decode, the exact playing time (the check
    // before removal, the player) and the estimate all end with the stream, and the log says
    // how many bytes were passed over.
    void appendedJunkAddsNoSamples_data()
    {
        QTest::addColumn<bool>("infoHeader");
        QTest::addColumn<bool>("id3v1After");
        QTest::newRow("with an Info header") << true << false;
        QTest::newRow("without one") << false << false;
        QTest::newRow("an ID3v1 tag after the junk") << false << true;
    }
    void appendedJunkAddsNoSamples()
    {
        QFETCH(bool, infoHeader);
        QFETCH(bool, id3v1After);
        const Pcm tone = Tone(440, 44100, 2, 1.5);
        QVERIFY(EncodeToMp3(tone, Path("music.mp3"), infoHeader ? GaplessConfig() : PlainEncoderSettings()));
        QByteArray junk(500000, Qt::Uninitialized);
        // Fills whole 32-bit words: 500000 is a multiple of 4, so no byte stays uninitialized.
        QRandomGenerator(11).fillRange(reinterpret_cast<quint32*>(junk.data()), junk.size() / 4);
        // 3 + 124 + 1 = 128 bytes, the fixed length of an ID3v1 tag, which is looked for at the
        // very end of a file.
        const QByteArray id3v1 = id3v1After ? QByteArray("TAG") + QByteArray(124, 0) + '\xff' : QByteArray();  // empty
        QVERIFY(WriteBytes(Path("junk.mp3"), ReadBytes(Path("music.mp3")) + junk + id3v1));

        Transcoder transcoder(Transcoder::ProgressSink{});
        QVERIFY(transcoder.DecodeToWav(Path("music.mp3"), Path("music.wav")));
        // The rows share one log and the same file name, so only text added after this point
        // counts. Otherwise the line from an earlier row would satisfy the check.
        const qsizetype logBefore = ReadBytes(LogPath()).size();
        QVERIFY(transcoder.DecodeToWav(Path("junk.mp3"), Path("junk.wav")));
        QCOMPARE(ReadBytes(Path("junk.wav")), ReadBytes(Path("music.wav")));
        // The count is 500000 in the third row as well: the 128 bytes of the ID3v1 tag are not
        // part of the junk.
        QVERIFY(ReadBytes(LogPath()).mid(logBefore).contains(
            "Passed over 500000 bytes after the last MP3 frame of " + Path("junk.mp3").toUtf8()));

        // The end of the stream is found first and handed over, so that the measure stops there
        // and not at the end of the file.
        const auto exact = platform::ExactPlayingTime(Path("junk.mp3"), stream_end::Mp3StreamEnd(Path("junk.mp3")));
        QVERIFY2(exact, qPrintable(exact.Reason()));
        // Held against the decoded WAV and not the tone, since without an Info header the decode
        // need not be trimmed to the tone's length.
        QCOMPARE(exact->seconds, double(ReadWav(Path("music.wav")).Frames()) / 44100);
        QCOMPARE(EstimateLength(Path("junk.mp3")).seconds, EstimateLength(Path("music.mp3")).seconds);
        QCOMPARE(CheckTarget(Path("junk.mp3"), Path("junk.wav")).Reason(), QString());
    }

    void sourceWithoutAudioFails_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("not an mp3 file at all\n").repeated(500);
        QTest::newRow("zeros") << QByteArray(50000, '\0');
    }
    void sourceWithoutAudioFails()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(WriteBytes(Path("noaudio.mp3"), bytes));
        // The rows share this name; removing the file makes the check below speak of this run
        // alone.
        QFile::remove(Path("noaudio.wav"));
        Transcoder transcoder(Transcoder::ProgressSink{});
        QVERIFY(!transcoder.DecodeToWav(Path("noaudio.mp3"), Path("noaudio.wav")));
        QVERIFY(!QFile::exists(Path("noaudio.wav")));
    }

    void missingSourceFails()
    {
        Transcoder transcoder(Transcoder::ProgressSink{});
        QVERIFY(!transcoder.DecodeToWav(Path("missing.mp3"), Path("missing.wav")));
    }

    // Nothing is thrown: the run fails and its reason names the target it could not write.
    void unwritableTargetFailsNamingIt()
    {
        QVERIFY(EncodeToMp3(Tone(440, 44100, 2, 0.3), Path("short.mp3"), PlainEncoderSettings()));
        const QString target = Path("no/such/dir/x.wav");
        Transcoder transcoder(Transcoder::ProgressSink{});
        const RunResult run = transcoder.DecodeToWav(Path("short.mp3"), target);
        QVERIFY(!run);
        QVERIFY2(run.Reason().contains(target), qPrintable(run.Reason()));
        QVERIFY(!QFile::exists(target));
        // The failed run must not have made the missing parent folders either.
        QVERIFY(!QDir(Path("no")).exists());
    }

    // The flag is already set when the run starts, so this covers a cancel before any work, not
    // one midway. The transcoder is given a pointer to the flag, which must therefore outlive the
    // run.
    void cancelledRunLeavesNoTarget()
    {
        QVERIFY(EncodeToMp3(Tone(440, 44100, 2, 2.0), Path("long.mp3"), PlainEncoderSettings()));
        std::atomic_bool cancel{true};
        Transcoder transcoder(Transcoder::ProgressSink{});
        transcoder.SetCancelFlag(&cancel);
        QVERIFY(!transcoder.DecodeToWav(Path("long.mp3"), Path("long.wav")));
        QVERIFY(!QFile::exists(Path("long.wav")));
    }

    // The change is found while decoding (the file is read once), after samples were written:
    // the run still fails with its reason and leaves the target as it was.
    void joinedFileOfTwoRatesFailsMidRun_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::newRow("no target before") << QByteArray();
        QTest::newRow("a target before") << QByteArray("an older file under the target's name");
    }
    void joinedFileOfTwoRatesFailsMidRun()
    {
        QFETCH(QByteArray, before);
        // The first tone is 8 of the 14 seconds, about 57 %, so a run that decodes up to the
        // change of rate has reported at least 50 by then. The check on the furthest progress
        // below rests on these lengths.
        QVERIFY(EncodeToMp3(Tone(440, 44100, 2, 8.0), Path("first.mp3"), PlainEncoderSettings()));
        QVERIFY(EncodeToMp3(Tone(440, 48000, 2, 6.0), Path("second.mp3"), PlainEncoderSettings()));
        QVERIFY(WriteBytes(Path("joined.mp3"), ReadBytes(Path("first.mp3")) + ReadBytes(Path("second.mp3"))));
        // The row before may have left its older file here, which would spoil the row that expects
        // none.
        QFile::remove(Path("joined.wav"));
        if (!before.isEmpty())
            QVERIFY(WriteBytes(Path("joined.wav"), before));
        int furthest = 0;
        Transcoder transcoder([&furthest](int p) { furthest = std::max(furthest, p); });
        const RunResult run = transcoder.DecodeToWav(Path("joined.mp3"), Path("joined.wav"));
        QVERIFY(!run);
        QVERIFY2(run.Reason().contains("its sample rate changes from 44100 Hz to 48000 Hz in the middle (two files "
                                       "joined?)"),
                 qPrintable(run.Reason()));
        QVERIFY2(furthest >= 50, "the change was found before decoding began");
        // Either way the target's name must look untouched: absent if it was absent, else with the
        // older file's very bytes.
        if (before.isEmpty())
            QVERIFY(!QFile::exists(Path("joined.wav")));
        else
            QCOMPARE(ReadBytes(Path("joined.wav")), before);
        // cleanup looks only in the system's temporary folder, so the target's own folder is
        // checked here for a half-written output.
        QCOMPARE(TakeTemporaryOutputsIn(TestHome() + "/decode"), QStringList());
    }
};

WENDRAKE_TEST(DecodeTest)
#include "decode_test.moc"
