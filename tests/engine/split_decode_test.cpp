// A long MP3 decoded alone is decoded in two halves on two cores. Whatever the stream holds, the
// WAV file must be the one a single decoder makes, byte for byte: these tests decode each file
// both ways and compare.
#include "core/io/log.h"
#include "core/convert/transcoder.h"
#include "core/io/known_folders.h"
#include "support/audio.h"
#include "support/test_main.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTest>

#include <atomic>

using namespace test;

namespace {

QString Path(const QString& name)
{
    return TestHome() + "/split/" + name;
}

// Noise over a sweep: hard to code, so the encoder leans on the bit reservoir, which the second
// decoder must fill from frames before its half.
Pcm Music(int rate, int channels, double seconds)
{
    QRandomGenerator random(7);
    Pcm pcm{rate, channels, {}};
    const auto frames = int64_t(rate * seconds);
    pcm.samples.reserve(size_t(frames * channels));
    for (int64_t i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        const double sweep = 6000 * std::sin(2 * M_PI * (200 + 40 * t) * t);
        for (int c = 0; c < channels; ++c)
            pcm.samples.push_back(int16_t(sweep + random.bounded(-5000, 5000)));
    }
    return pcm;
}

EncoderSettings Config(int mode, uint32_t bitRate, bool vbr)
{
    EncoderSettings config = PlainEncoderSettings();
    config.mode = platform::ChannelMode(mode);
    config.bitRate = vbr ? 32 : bitRate;
    config.maxBitRate = vbr ? 320 : bitRate;
    config.vbr = vbr;
    config.vbrQuality = 2;
    config.vbrHeader = 1;
    return config;
}

// An MP3 made by our own encoding run (bit reservoir, Info frame, encoder delay and all).
QByteArray Encoded(const QString& name, const Pcm& pcm, const EncoderSettings& config)
{
    const QString wav = Path(name + ".wav");
    const QString mp3 = Path(name + ".mp3");
    if (!QFile::exists(mp3)) {
        if (!WriteBytes(wav, MakeWav(pcm)))
            return {};
        Transcoder encoder(Transcoder::ProgressSink{});
        encoder.SetReplayGain(false);
        if (!encoder.EncodeToMp3(wav, mp3, config))
            return {};
    }
    return ReadBytes(mp3);
}

qsizetype Id3v2Length(const QByteArray& mp3)
{
    if (!mp3.startsWith("ID3"))
        return 0;
    return 10 + ((uchar(mp3[6]) & 0x7f) << 21 | (uchar(mp3[7]) & 0x7f) << 14 | (uchar(mp3[8]) & 0x7f) << 7
                 | (uchar(mp3[9]) & 0x7f));
}

// An ID3v2 tag of size bytes (header included), padding only: a cover picture's room.
QByteArray Id3v2TagOfSize(int size)
{
    const int body = size - 10;
    QByteArray tag("ID3\x03\x00\x00", 6);
    for (int shift : {21, 14, 7, 0})
        tag.append(char((body >> shift) & 0x7f));
    return tag + QByteArray(body, '\0');
}

// Music with a second of digital silence around its middle.
Pcm WithSilentMiddle(Pcm pcm)
{
    const size_t middle = pcm.samples.size() / 2;
    const size_t second = size_t(pcm.rate * pcm.channels);
    std::fill(pcm.samples.begin() + long(middle - second), pcm.samples.begin() + long(middle + second), 0);
    return pcm;
}

// The same MP3 without its first frame (the Info frame our encoder writes).
QByteArray WithoutInfoFrame(const QByteArray& mp3)
{
    const qsizetype start = Id3v2Length(mp3);
    const qsizetype next = mp3.indexOf("\xff\xfb", start + 4);
    return mp3.left(start) + mp3.mid(next);
}

struct Decoded {
    RunResult result = RunResult::Done();
    QByteArray wav;
    bool inTwoHalves = false;
};

Decoded Decode(const QString& mp3, bool split, const std::atomic_bool* cancel = nullptr,
               const Transcoder::ProgressSink& progress = {})
{
    const QString wav = mp3 + (split ? ".split.wav" : ".whole.wav");
    QFile::remove(wav);
    Transcoder transcoder(progress);
    transcoder.SetSplitDecode(split);
    transcoder.SetCancelFlag(cancel);
    transcoder.SetDiagnostics(nullptr);
    Decoded decoded;
    decoded.result = transcoder.DecodeToWav(mp3, wav);
    decoded.wav = QFile::exists(wav) ? ReadBytes(wav) : QByteArray();
    decoded.inTwoHalves = transcoder.DecodedInTwoHalves();
    return decoded;
}

}  // namespace

class SplitDecodeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QDir().mkpath(TestHome() + "/split");
        InitLog();
    }

    void cleanup() { QCOMPARE(TakeTemporaryOutputsIn(Path("")), QStringList()); }

    void halvesJoinIntoTheWholeDecode_data()
    {
        QTest::addColumn<QByteArray>("mp3");
        QTest::addColumn<bool>("inTwoHalves");
        const QByteArray cbr = Encoded("cbr", Music(44100, 2, 40), Config(1, 320, false));
        const QByteArray vbr = Encoded("vbr", Music(44100, 2, 50), Config(1, 0, true));
        const QByteArray mono = Encoded("mono", Music(48000, 1, 30), Config(3, 320, false));
        const QByteArray dual = Encoded("stereo", Music(32000, 2, 30), Config(0, 320, false));
        const QByteArray lowRate = Encoded("lsf", Music(22050, 2, 60), Config(1, 160, false));

        EncoderSettings checked = Config(1, 320, false);
        checked.crc = 1;
        const QByteArray withCrc = Encoded("crc", Music(44100, 2, 30), checked);
        const QByteArray silentMiddle = Encoded("silent-middle", WithSilentMiddle(Music(44100, 2, 30)), Config(1, 320, false));

        QTest::newRow("joint stereo CBR") << cbr << true;
        QTest::newRow("frames with checksums") << withCrc << true;
        // Its first half is read twice (once to find the middle): a big tag must not confuse that.
        QTest::newRow("after a 600 KiB ID3v2 tag") << Id3v2TagOfSize(600 * 1024) + cbr.mid(Id3v2Length(cbr)) << true;
        // Sixteen frames of silence agree wherever they are: no proof that the halves meet.
        QTest::newRow("silence at the middle (not split)") << silentMiddle << false;
        QTest::newRow("VBR") << vbr << true;
        QTest::newRow("mono at 48 kHz") << mono << true;
        QTest::newRow("stereo at 32 kHz") << dual << true;
        QTest::newRow("no Info frame") << WithoutInfoFrame(cbr) << true;
        QTest::newRow("cut off inside a frame") << cbr.left(cbr.size() - 1000) << true;
        QTest::newRow("shorter than its Info frame says") << cbr.left(cbr.size() * 3 / 4) << true;
        QTest::newRow("two files joined") << cbr + vbr << true;
        QByteArray damaged = cbr;
        damaged.replace(damaged.size() * 3 / 4, 3000, QByteArray(3000, '\x55'));
        QTest::newRow("damaged in the second half") << damaged << true;
        // Inside one frame's audio data, its header and the next one intact (frames of 320 kbit/s
        // are 1,044 bytes long). Where frames stand alone only that frame is hurt, and the halves
        // meet; where they share bits (the bit reservoir) the damage reaches the frames that
        // borrow from it, the halves are not taken and one decoder does it all.
        const auto damagedInFirstHalf = [](QByteArray mp3) {
            const qsizetype frame = mp3.indexOf("\xFF\xFB", mp3.size() / 4);
            return mp3.replace(frame + 100, 500, QByteArray(500, '\0'));
        };
        EncoderSettings standalone = Config(1, 320, false);
        standalone.noReservoir = 1;
        QTest::newRow("damaged in the first half, frames standing alone")
            << damagedInFirstHalf(Encoded("standalone", Music(44100, 2, 40), standalone)) << true;
        QTest::newRow("damaged in the first half, bits shared (not split)") << damagedInFirstHalf(cbr) << false;
        // The frames up to the middle are walked to find the cut; a gap among them is left to
        // one decoder, which knows how to step over it.
        QByteArray gapFirst = cbr;
        gapFirst.insert(gapFirst.size() / 4, QByteArray(500, '\0'));
        QTest::newRow("junk between frames in the first half") << gapFirst << false;
        QTest::newRow("MPEG-2 (not split)") << lowRate << false;
        QTest::newRow("short (not split)") << cbr.left(900 * 1024) << false;
    }
    void halvesJoinIntoTheWholeDecode()
    {
        QFETCH(QByteArray, mp3);
        QFETCH(bool, inTwoHalves);
        if (inTwoHalves)  // long enough to be worth two decoders
            QVERIFY(mp3.size() > 1024 * 1024);
        const QString path = Path(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-') + ".mp3");
        QVERIFY(WriteBytes(path, mp3));
        const Decoded whole = Decode(path, false);
        const Decoded split = Decode(path, true);
        QVERIFY2(whole.result.Ok(), qPrintable(whole.result.Reason()));
        QVERIFY2(split.result.Ok(), qPrintable(split.result.Reason()));
        QVERIFY(!whole.inTwoHalves);
        QCOMPARE(split.inTwoHalves, inTwoHalves);
        QCOMPARE(split.wav.size(), whole.wav.size());
        QVERIFY(split.wav == whole.wav);
    }

    // A second sampling rate in the second half fails the run as it fails a whole decode.
    void rateChangeInTheSecondHalfFails()
    {
        const QByteArray first = Encoded("cbr", Music(44100, 2, 40), Config(1, 320, false));
        const QByteArray other = Encoded("other-rate", Music(48000, 2, 8), Config(1, 320, false));
        const QString path = Path("joined-rates.mp3");
        QVERIFY(WriteBytes(path, first + other.mid(Id3v2Length(other))));
        const Decoded whole = Decode(path, false);
        const Decoded split = Decode(path, true);
        QVERIFY(!whole.result.Ok());
        QVERIFY2(whole.result.Reason().contains("its sample rate changes from 44100 Hz to 48000 Hz"),
                 qPrintable(whole.result.Reason()));
        QCOMPARE(split.result.Reason(), whole.result.Reason());
        QVERIFY(!QFile::exists(path + ".split.wav"));
    }

    // Stopped while both halves run: no target, nothing left behind (checked in cleanup).
    void cancelStopsBothHalves()
    {
        const QString path = Path("cbr.mp3");
        QVERIFY(!Encoded("cbr", Music(44100, 2, 40), Config(1, 320, false)).isEmpty());
        std::atomic_bool cancel = false;
        const Decoded decoded = Decode(path, true, &cancel, [&cancel](int percent) {
            if (percent >= 50)
                cancel = true;
        });
        QVERIFY(!decoded.result.Ok());
        QVERIFY2(decoded.result.Reason().contains("stopped"), qPrintable(decoded.result.Reason()));
        QVERIFY(!QFile::exists(path + ".split.wav"));
    }
};

WENDRAKE_THREADED_TEST(SplitDecodeTest)
#include "split_decode_test.moc"
