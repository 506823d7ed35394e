/*
 * Drives the MP3 encoder end to end with synthetic audio and judges it by the files it leaves
 * behind. The first tests hand PCM to a helper, then decode the result or pick apart its header
 * bytes. From the LIST chunk test on, a WAV is written to disk and a Transcoder runs on it, so WAV
 * parsing, progress, failure and cancelling are covered too. All tests share one folder, so file
 * names must not clash where a test depends on a file being absent.
 */
#include "core/io/log.h"
#include "core/convert/transcoder.h"
#include "core/io/file.h"
#include "support/audio.h"
#include "support/test_main.h"

#include <QDir>
#include <QTest>

#include <array>

using namespace test;

namespace {

// Only joins strings: the folder has to exist already, which initTestCase sees to before any test
// runs.
QString Path(const QString& name)
{
    return TestHome() + "/encode/" + name;
}

// The 4 bytes of the MP3's first frame header.
QByteArray FirstHeader(const QString& mp3)
{
    // Holds the frame header only if the MP3 opens with a frame. An ID3v2 tag in front would yield
    // "ID3" here and fail the 0xFF check.
    return ReadBytes(mp3).left(4);
}

}  // namespace

// Qt Test runs initTestCase first, then calls each test once per row of the slot with the same
// name plus _data. QFETCH finds a column by its name and type, so both must match what addColumn
// declared.
class EncodeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QDir().mkpath(TestHome() + "/encode");
        InitLog();
    }

    void toneKeepsItsDurationAndFrequency_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::newRow("44100 stereo") << 44100 << 2;
        QTest::newRow("48000 stereo") << 48000 << 2;
        QTest::newRow("22050 mono file") << 22050 << 1;
    }
    void toneKeepsItsDurationAndFrequency()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        const Pcm tone = Tone(440, rate, channels, 2.0);
        const QString mp3 = Path(QStringLiteral("tone-%1-%2.mp3").arg(rate).arg(channels));
        QVERIFY(EncodeToMp3(tone, mp3, PlainEncoderSettings()));
        const Pcm back = DecodeMp3(mp3);
        QCOMPARE(back.rate, rate);
        QCOMPARE(back.channels, channels);  // a mono file was encoded from mono input
        // An MP3 ends on a whole frame, so the decoded length may exceed the input by padding plus
        // delay. The limit is 1152 + 1105 = 2257 frames at 44100 Hz, and 576 + 1105 = 1681 at
        // 22050 Hz.
        const int64_t samplesPerFrame = rate >= 32000 ? 1152 : 576;
        const int64_t encoderDelay = 576 + 529;
        QVERIFY2(back.Frames() >= tone.Frames(), qPrintable(QString::number(back.Frames())));
        QVERIFY2(back.Frames() - tone.Frames() <= samplesPerFrame + encoderDelay,
                 qPrintable(QString::number(back.Frames() - tone.Frames())));
        // Two percent of 440 is 8.8, so anything between 431.2 and 448.8 Hz passes.
        QVERIFY(std::abs(DominantFrequency(back) - 440.0) < 440.0 * 0.02);
        QVERIFY(MaxAmplitude(back) > 9000);
    }

    void frameHeadersCarryTheSettings_data()
    {
        QTest::addColumn<int>("bitRate");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("crc");
        QTest::addColumn<bool>("copyright");
        QTest::addColumn<bool>("original");
        QTest::addColumn<bool>("isPrivate");
        QTest::newRow("128 stereo, no flags") << 128 << 0 << false << false << false << false;
        QTest::newRow("320 joint, crc") << 320 << 1 << true << false << false << false;
        QTest::newRow("64 dual, copyright original") << 64 << 2 << false << true << true << false;
        QTest::newRow("32 mono, private") << 32 << 3 << false << false << false << true;
        QTest::newRow("192 stereo, everything") << 192 << 0 << true << true << true << true;
    }
    void frameHeadersCarryTheSettings()
    {
        QFETCH(int, bitRate);
        QFETCH(int, mode);
        QFETCH(bool, crc);
        QFETCH(bool, copyright);
        QFETCH(bool, original);
        QFETCH(bool, isPrivate);
        EncoderSettings config = PlainEncoderSettings();
        config.bitRate = uint32_t(bitRate);
        // The row's number is cast to the enum here and later compared with the raw header bits,
        // so the enum's values must equal the MP3 mode codes 0 to 3.
        config.mode = platform::ChannelMode(mode);
        config.crc = crc;
        config.copyright = copyright;
        config.original = original;
        config.privateBit = isPrivate;
        const QString mp3 = Path(QStringLiteral("flags-%1.mp3").arg(QTest::currentDataTag()));
        // The input has two channels in each row, so the mono row also makes the encoder reduce
        // them to one.
        QVERIFY(EncodeToMp3(Tone(1000, 44100, 2, 0.5), mp3, config));
        const QByteArray h = FirstHeader(mp3);
        QCOMPARE(uchar(h[0]), uchar(0xFF));
        // Layer III; at low rates the encoder may choose MPEG 2's lower sampling rates.
        const bool mpeg1 = (uchar(h[1]) & 0x18) == 0x18;
        // The mask keeps three sync bits and the two layer bits, leaving out version and
        // protection. 0xFB (MPEG 1) and 0xF3 (MPEG 2) both give 0xE2.
        QCOMPARE(uchar(h[1]) & 0xE6, 0xE2);
        QCOMPARE((uchar(h[1]) & 0x01) == 0, crc);  // protection bit 0 means CRC
        constexpr std::array<int, 16> kMpeg1 = {0,   32,  40,  48,  56,  64,  80,  96,
                                                112, 128, 160, 192, 224, 256, 320, 0};
        constexpr std::array<int, 16> kMpeg2 = {0,  8,  16, 24,  32,  40,  48,  56,
                                                64, 80, 96, 112, 128, 144, 160, 0};
        // The cast to uchar matters: where char is signed, 0x90 would shift to a negative index.
        // As it is, 0x90 gives 9, which is 128 kbit/s for MPEG 1 but 80 for MPEG 2.
        const size_t index = uchar(h[2]) >> 4;
        const int kbps = mpeg1 ? kMpeg1[index] : kMpeg2[index];
        QCOMPARE(kbps, bitRate);
        QCOMPARE((uchar(h[2]) & 0x01) != 0, isPrivate);
        QCOMPARE(uchar(h[3]) >> 6, mode);
        QCOMPARE((uchar(h[3]) & 0x08) != 0, copyright);
        QCOMPARE((uchar(h[3]) & 0x04) != 0, original);
    }

    void vbrHeaderIsWrittenOnlyWhenAskedFor_data()
    {
        QTest::addColumn<bool>("vbr");
        QTest::addColumn<bool>("header");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("cbr without") << false << false << QByteArray();
        QTest::newRow("cbr with") << false << true << QByteArray("Info");
        QTest::newRow("vbr with") << true << true << QByteArray("Xing");
    }
    void vbrHeaderIsWrittenOnlyWhenAskedFor()
    {
        QFETCH(bool, vbr);
        QFETCH(bool, header);
        QFETCH(QByteArray, expected);
        EncoderSettings config = PlainEncoderSettings();
        config.vbr = vbr;
        config.vbrHeader = header;
        // With VBR on, bitRate is the lower bound and maxBitRate the upper one.
        if (vbr) {
            config.bitRate = 32;
            config.maxBitRate = 320;
        }
        const QString mp3 = Path(QStringLiteral("vbr-%1.mp3").arg(QTest::currentDataTag()));
        const Pcm tone = Tone(440, 44100, 2, 1.0);
        QVERIFY(EncodeToMp3(tone, mp3, config));
        const QByteArray tag = ReadBytes(mp3).mid(36, 4);  // MPEG 1 stereo: after 32 side-info bytes
        if (expected.isEmpty()) {
            QVERIFY(tag != "Info" && tag != "Xing");
        } else {
            QCOMPARE(tag, expected);
            // The length must match to the frame here, unlike in the tone test, because the tag
            // lets the decoder cut off delay and padding.
            QCOMPARE(DecodeMp3(mp3).Frames(), tone.Frames());  // gapless: exactly the encoded samples
        }
    }

    void chunkBeforeTheDataIsNotHeard()
    {
        const Pcm silence = Tone(440, 44100, 2, 1.0, 0);
        QByteArray list("LIST");
        // 0xC8 is 200 in little-endian order, the size of the filler below. The explicit length 4
        // is needed because the zero bytes would otherwise end the string after one byte.
        list.append("\xC8\x00\x00\x00", 4);
        list.append(QByteArray(200, '\x7F'));  // loud if it were taken for samples
        const QString wav = Path("list.wav");
        QVERIFY(WriteBytes(wav, MakeWav(silence, list)));
        Transcoder transcoder(Transcoder::ProgressSink{});
        QVERIFY(transcoder.EncodeToMp3(wav, Path("list.mp3"), PlainEncoderSettings()));
        // Lossy coding of silence may leave a little noise, while filler read as 16-bit samples
        // would be 0x7F7F, or 32639.
        QVERIFY(MaxAmplitude(DecodeMp3(Path("list.mp3"))) < 64);
    }

    void progressRisesTo100()
    {
        const QString wav = Path("progress.wav");
        QVERIFY(WriteBytes(wav, MakeWav(Tone(440, 44100, 2, 1.0))));
        QList<int> values;
        Transcoder transcoder([&values](int p) { values << p; });
        QVERIFY(transcoder.EncodeToMp3(wav, Path("progress.mp3"), PlainEncoderSettings()));
        // 44100 / 1152 is 38.3, so 39 chunks are expected and 30 leaves some slack.
        QVERIFY(values.size() > 30);  // one per chunk of 1,152 frames, then 100
        // 115200 / 44100 is 2.6, cut down to 2.
        QCOMPARE(values.first(), 2);  // 1152 of 44100 frames
        QCOMPARE(values.last(), 100);
        for (qsizetype i = 1; i < values.size(); ++i)
            QVERIFY(values[i] >= values[i - 1] && values[i] <= 100);
    }

    // A WAV from which no sample can be read is no success: nothing is written, and a job
    // that deletes converted sources would otherwise lose it.
    void wavWithoutSamplesFails_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("header only") << MakeWav(Pcm{44100, 2, {}});
        QByteArray zeroData = MakeWav(Tone(440, 44100, 2, 0.5));
        // Offset 40 is the data size after 12 bytes of RIFF header, 24 of fmt chunk and the 4
        // letters "data". It holds only while MakeWav puts no other chunk before the data.
        zeroData.replace(40, 4, QByteArray(4, '\0'));  // the data chunk says 0 bytes, PCM follows
        QTest::newRow("data chunk of 0 bytes") << zeroData;
    }
    void wavWithoutSamplesFails()
    {
        QFETCH(QByteArray, bytes);
        const QString wav = Path("empty-data.wav");
        QVERIFY(WriteBytes(wav, bytes));
        // Both rows share this name, and a leftover from an earlier run would make the final check
        // fail for the wrong reason.
        QFile::remove(Path("empty-data.mp3"));
        Transcoder transcoder(Transcoder::ProgressSink{});
        QVERIFY(!transcoder.EncodeToMp3(wav, Path("empty-data.mp3"), PlainEncoderSettings()));
        QVERIFY(!QFile::exists(Path("empty-data.mp3")));
    }

    void failuresEndTheRun_data()
    {
        QTest::addColumn<QByteArray>("source");
        QTest::addColumn<QString>("target");
        const QByteArray good = MakeWav(Tone(440, 44100, 2, 0.2));
        QTest::newRow("empty file") << QByteArray() << Path("f1.mp3");
        // 20 bytes end right after the fmt chunk's own header, before any of its fields.
        QTest::newRow("truncated header") << good.left(20) << Path("f2.mp3");
        // 330 bytes are more than a plain WAV header needs, so the content and not the length has
        // to cause the refusal.
        QTest::newRow("not a wav") << QByteArray("just some text, not audio at all\n").repeated(10)
                                   << Path("f3.mp3");
        QTest::newRow("unwritable target folder") << good << Path("no/such/folder/f5.mp3");
        // On Linux this device opens normally but each write fails with "no space left", so the
        // error comes after the target was opened.
        QTest::newRow("full disk") << good << QStringLiteral("/dev/full");
    }
    void failuresEndTheRun()
    {
        QFETCH(QByteArray, source);
        QFETCH(QString, target);
        const QString wav = Path("failure.wav");
        QVERIFY(WriteBytes(wav, source));
        Transcoder transcoder(Transcoder::ProgressSink{});
        QVERIFY(!transcoder.EncodeToMp3(wav, target, PlainEncoderSettings()));
    }

    // Nothing is thrown: the run fails and its reason names the file it could not open.
    void missingSourceFailsNamingIt()
    {
        QFile::remove(Path("m.mp3"));
        Transcoder transcoder(Transcoder::ProgressSink{});
        const RunResult run = transcoder.EncodeToMp3(Path("missing.wav"), Path("m.mp3"), PlainEncoderSettings());
        QVERIFY(!run);
        QVERIFY2(run.Reason().contains(Path("missing.wav")), qPrintable(run.Reason()));
        QVERIFY(!QFile::exists(Path("m.mp3")));
    }

    void cancelledRunRemovesItsTarget()
    {
        const QString wav = Path("cancel.wav");
        QVERIFY(WriteBytes(wav, MakeWav(Tone(440, 44100, 2, 1.0))));
        std::atomic_bool cancel{false};
        // The flag is raised from inside the run. Chunk 19 reports 49 and chunk 20 reports 52, so
        // encoding is about half done when it is set.
        Transcoder transcoder([&cancel](int p) {
            if (p >= 50)
                cancel = true;
        });
        transcoder.SetCancelFlag(&cancel);
        // A cancelled run counts as a failure, not as a shorter success.
        QVERIFY(!transcoder.EncodeToMp3(wav, Path("cancel.mp3"), PlainEncoderSettings()));
        QVERIFY(!QFile::exists(Path("cancel.mp3")));
    }
};

WENDRAKE_TEST(EncodeTest)
#include "encode_test.moc"
