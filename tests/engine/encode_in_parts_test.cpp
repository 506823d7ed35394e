// A long WAV encoded in parts on several cores: the joined MP3 must play back exactly the
// source's samples, and sound at each seam as it does everywhere else. "Long" is lowered to a
// second here, so that short files are cut into parts.
#include "core/convert/encode_in_parts.h"
#include "core/settings/encoder_settings.h"
#include "core/convert/transcoder.h"
#include "support/audio.h"
#include "support/test_main.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTest>

#include <cmath>

using namespace test;

namespace {

QString Path(const QString& name)
{
    QDir().mkpath(TestHome() + "/parts");
    return TestHome() + "/parts/" + name;
}

// Two tones and some noise: the same character all through, so that any stretch can be held
// against any other.
Pcm Steady(int channels, int64_t frames)
{
    QRandomGenerator random(11);
    Pcm pcm{44100, channels, {}};
    pcm.samples.reserve(size_t(frames * channels));
    for (int64_t i = 0; i < frames; ++i) {
        const double t = double(i) / pcm.rate;
        for (int c = 0; c < channels; ++c)
            pcm.samples.push_back(int16_t(6000 * std::sin(2 * M_PI * (330 + 110 * c) * t)
                                          + 3000 * std::sin(2 * M_PI * 2500 * t) + random.bounded(-800, 800)));
    }
    return pcm;
}

EncoderSettings Settings(bool vbr)
{
    EncoderSettings s = PlainEncoderSettings();
    s.mode = platform::ChannelMode::JointStereo;
    s.vbr = vbr ? 1 : 0;
    s.vbrQuality = 2;
    s.bitRate = vbr ? 32 : 128;
    s.maxBitRate = vbr ? 320 : 128;
    return s;
}

// Signal to noise, in dB, of the decoded samples [from, to) against the source's.
double Snr(const Pcm& source, const Pcm& decoded, int64_t from, int64_t to)
{
    double signal = 0, noise = 0;
    const int ch = source.channels;
    for (int64_t i = std::max<int64_t>(from, 0) * ch; i < std::min(to, source.Frames()) * ch; ++i) {
        const double s = source.samples[size_t(i)], d = decoded.samples[size_t(i)];
        signal += s * s;
        noise += (s - d) * (s - d);
    }
    return 10 * std::log10(signal / std::max(noise, 1.0));
}

}  // namespace

class EncodeInPartsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Decoders trim the joined stream to the source's very length, by the Info/LAME frame
    // written for the whole of it.
    void playsTheSourcesExactLength_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<qint64>("frames");
        QTest::addColumn<bool>("vbr");
        QTest::newRow("stereo CBR") << 2 << qint64(44100 * 9 + 517) << false;
        QTest::newRow("stereo VBR") << 2 << qint64(44100 * 8 + 1) << true;
        QTest::newRow("mono CBR, whole frames") << 1 << qint64(1152 * 400) << false;
    }
    void playsTheSourcesExactLength()
    {
        QFETCH(int, channels);
        QFETCH(qint64, frames);
        QFETCH(bool, vbr);
        const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-').remove(',');
        const Pcm source = Steady(channels, frames);
        QVERIFY(WriteBytes(Path(name + ".wav"), MakeWav(source)));
        Transcoder transcoder{Transcoder::ProgressSink{}};
        transcoder.SetReplayGain(false);
        transcoder.SetEncodeParts(3, 1.0);
        transcoder.SetDiagnostics(nullptr);
        QVERIFY(transcoder.EncodeToMp3(Path(name + ".wav"), Path(name + ".mp3"), Settings(vbr)));
        QCOMPARE(transcoder.EncodedParts(), 3);
        const Pcm decoded = DecodeMp3(Path(name + ".mp3"));
        QCOMPARE(decoded.channels, channels);
        QCOMPARE(decoded.Frames(), frames);
        // And our own decoder, to a WAV file.
        QVERIFY(transcoder.DecodeToWav(Path(name + ".mp3"), Path(name + ".back.wav")));
        QCOMPARE(ReadWav(Path(name + ".back.wav")).Frames(), frames);
    }

    // The 1,152 samples around each seam are as faithful as the rest of the file.
    void seamsAreClean_data()
    {
        QTest::addColumn<bool>("vbr");
        QTest::newRow("CBR") << false;
        QTest::newRow("VBR") << true;
    }
    void seamsAreClean()
    {
        QFETCH(bool, vbr);
        const Pcm source = Steady(2, 44100 * 10);
        const QString wav = Path(vbr ? "seams-vbr.wav" : "seams-cbr.wav");
        QVERIFY(WriteBytes(wav, MakeWav(source)));
        encode_in_parts::Request request;
        request.source = wav;
        request.setup = EncoderSetup(Settings(vbr));
        request.frames = source.Frames();
        request.parts = 4;
        request.progress = [](int) {};
        request.cancelled = [] { return false; };
        const encode_in_parts::Outcome outcome = encode_in_parts::Encode(request);
        QVERIFY(outcome.joined);
        QCOMPARE(outcome.joined->seams.size(), 3u);
        QByteArray mp3(reinterpret_cast<const char*>(outcome.joined->infoFrame.data()),
                       qsizetype(outcome.joined->infoFrame.size()));
        mp3.append(reinterpret_cast<const char*>(outcome.joined->audio.data()), qsizetype(outcome.joined->audio.size()));
        const QString path = Path(vbr ? "seams-vbr.mp3" : "seams-cbr.mp3");
        QVERIFY(WriteBytes(path, mp3));
        const Pcm decoded = DecodeMp3(path);
        QCOMPARE(decoded.Frames(), source.Frames());

        // A seam at stream frame j plays from sample j × 1152 less the encoder's and decoder's
        // delay (576 + 529).
        std::vector<int64_t> at;
        for (const int64_t j : outcome.joined->seams)
            at.push_back(j * 1152 - 1105);
        double elsewhere = 0;
        int counted = 0;
        for (int64_t from = 2 * 1152; from + 1152 < source.Frames() - 2 * 1152; from += 1152) {
            const bool nearSeam = std::any_of(at.begin(), at.end(), [&](int64_t s) { return std::abs(from - s) < 4 * 1152; });
            if (!nearSeam) {
                elsewhere += Snr(source, decoded, from, from + 1152);
                ++counted;
            }
        }
        elsewhere /= counted;
        for (const int64_t s : at) {
            const double seam = Snr(source, decoded, s - 576, s + 576);
            QVERIFY2(seam >= elsewhere - 1.0,
                     qPrintable(QStringLiteral("%1 dB at the seam, %2 dB elsewhere").arg(seam).arg(elsewhere)));
        }
    }

    // Parts of at least 96 frames, no more than the cores, and none for a stream too large to be
    // joined in memory.
    void cutsIntoAsManyPartsAsPay_data()
    {
        QTest::addColumn<qint64>("frames");
        QTest::addColumn<int>("kbps");
        QTest::addColumn<int>("cores");
        QTest::addColumn<int>("parts");
        QTest::newRow("ten minutes, two cores") << qint64(44100 * 600) << 128 << 2 << 2;
        QTest::newRow("ten minutes, fifteen cores") << qint64(44100 * 600) << 320 << 15 << 15;
        QTest::newRow("too short for two parts") << qint64(1152 * 191) << 128 << 4 << 1;
        QTest::newRow("just two parts") << qint64(1152 * 192) << 128 << 4 << 2;
        QTest::newRow("one core") << qint64(44100 * 600) << 128 << 1 << 1;
        // 256 MiB at 320 kbit/s is 6,710 seconds.
        QTest::newRow("under the most bytes") << qint64(44100) * 6700 << 320 << 2 << 2;
        QTest::newRow("over the most bytes") << qint64(44100) * 6720 << 320 << 2 << 1;
    }
    void cutsIntoAsManyPartsAsPay()
    {
        QFETCH(qint64, frames);
        QFETCH(int, kbps);
        QFETCH(int, cores);
        QFETCH(int, parts);
        QCOMPARE(encode_in_parts::PartsFor(frames, 44100, kbps, cores), parts);
    }

    // A source shorter than the least asked for, or a run given one core, is encoded whole.
    void shortOrAloneIsEncodedWhole_data()
    {
        QTest::addColumn<int>("cores");
        QTest::addColumn<double>("least");
        QTest::newRow("one core") << 1 << 1.0;
        QTest::newRow("shorter") << 4 << 10.0;
    }
    void shortOrAloneIsEncodedWhole()
    {
        QFETCH(int, cores);
        QFETCH(double, least);
        const Pcm source = Steady(2, 44100 * 5);
        QVERIFY(WriteBytes(Path("whole.wav"), MakeWav(source)));
        Transcoder transcoder{Transcoder::ProgressSink{}};
        transcoder.SetReplayGain(false);
        transcoder.SetEncodeParts(cores, least);
        QVERIFY(transcoder.EncodeToMp3(Path("whole.wav"), Path("whole.mp3"), Settings(false)));
        QCOMPARE(transcoder.EncodedParts(), 1);
        QCOMPARE(DecodeMp3(Path("whole.mp3")).Frames(), source.Frames());
    }
};

WENDRAKE_THREADED_TEST(EncodeInPartsTest)
#include "encode_in_parts_test.moc"
