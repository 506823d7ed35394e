// A long source encoded in parts on several cores: the joined MP3 must play back exactly the
// source's samples, and sound at each seam as it does everywhere else. "Long" is lowered to a
// second here, so that short files are cut into parts.
#include "core/convert/encode_in_parts.h"
#include "core/audio/loudness.h"
#include "core/tags/cue_sheet.h"
#include "core/settings/encoder_settings.h"
#include "core/convert/transcoder.h"
#include "support/audio.h"
#include "support/test_main.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>

#include <atomic>
#include <cmath>

using namespace test;

namespace {

QString Path(const QString& name)
{
    QDir().mkpath(TestHome() + "/parts");
    return TestHome() + "/parts/" + name;
}

// The source as a file of its kind: -1 a WAV, else a SoundFileKind; its path.
QString Written(const QString& stem, const Pcm& pcm, int kind)
{
    const QString path = Path(stem + (kind < 0 ? ".wav" : ".flac"));
    const bool ok = kind < 0 ? WriteBytes(path, MakeWav(pcm)) : WriteSoundFile(path, pcm, SoundFileKind(kind));
    return ok ? path : QString();
}

// The track gain a run measured, in dB; NaN when it measured none.
double TrackGain(Transcoder& transcoder)
{
    const std::shared_ptr<const TrackLoudness> loudness = transcoder.TakeLoudness();
    const std::optional<ReplayGainValue> track = loudness ? loudness->Track() : std::nullopt;
    return track ? track->gain : std::nan("");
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
        QTest::addColumn<int>("kind");
        QTest::newRow("stereo CBR") << 2 << qint64(44100 * 9 + 517) << false << -1;
        QTest::newRow("stereo VBR") << 2 << qint64(44100 * 8 + 1) << true << -1;
        QTest::newRow("mono CBR, whole frames") << 1 << qint64(1152 * 400) << false << -1;
        // A FLAC is sought in sample-exact by each part, from a frame of its own or within one.
        QTest::newRow("FLAC stereo VBR") << 2 << qint64(44100 * 9 + 517) << true << int(SoundFileKind::Flac16);
        QTest::newRow("24-bit FLAC mono CBR") << 1 << qint64(44100 * 8 + 1) << false << int(SoundFileKind::Flac24);
    }
    void playsTheSourcesExactLength()
    {
        QFETCH(int, channels);
        QFETCH(qint64, frames);
        QFETCH(bool, vbr);
        QFETCH(int, kind);
        const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-').remove(',');
        const Pcm source = Steady(channels, frames);
        const QString path = Written(name, source, kind);
        QVERIFY(!path.isEmpty());
        Transcoder transcoder{Transcoder::ProgressSink{}};
        transcoder.SetReplayGain(false);
        transcoder.SetEncodeParts(3, 1.0);
        transcoder.SetDiagnostics(nullptr);
        QVERIFY(transcoder.EncodeToMp3(path, Path(name + ".mp3"), Settings(vbr)));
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
        QTest::addColumn<int>("kind");
        QTest::newRow("CBR") << false << -1;
        QTest::newRow("VBR") << true << -1;
        QTest::newRow("FLAC CBR") << false << int(SoundFileKind::Flac16);
        QTest::newRow("FLAC VBR") << true << int(SoundFileKind::Flac16);
    }
    void seamsAreClean()
    {
        QFETCH(bool, vbr);
        QFETCH(int, kind);
        const QString name = "seams-" + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
        const Pcm source = Steady(2, 44100 * 10);
        const QString path = Written(name, source, kind);
        QVERIFY(!path.isEmpty());
        encode_in_parts::Request request;
        request.source = path;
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
        QVERIFY(WriteBytes(Path(name + ".mp3"), mp3));
        const Pcm decoded = DecodeMp3(Path(name + ".mp3"));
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

    // The loudness is measured on the joined file as on one encoder's: the same track gain.
    void measuresAsAWholeEncode_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("WAV") << -1;
        QTest::newRow("FLAC") << int(SoundFileKind::Flac16);
    }
    void measuresAsAWholeEncode()
    {
        QFETCH(int, kind);
        const QString name = QStringLiteral("gain-") + QTest::currentDataTag();
        // Its last third quieter, so that a measure of some parts alone would be told.
        Pcm source = Steady(2, 44100 * 9);
        for (size_t i = source.samples.size() * 2 / 3; i < source.samples.size(); ++i)
            source.samples[i] = int16_t(source.samples[i] / 4);
        const QString path = Written(name, source, kind);
        QVERIFY(!path.isEmpty());
        double gain[2] = {};
        for (const int cores : {1, 3}) {
            Transcoder transcoder{Transcoder::ProgressSink{}};
            transcoder.SetEncodeParts(cores, 1.0);
            transcoder.SetDiagnostics(nullptr);
            QVERIFY(transcoder.EncodeToMp3(path, Path(name + QString::number(cores) + ".mp3"), Settings(false)));
            QCOMPARE(transcoder.EncodedParts(), cores);
            gain[cores > 1] = TrackGain(transcoder);
        }
        QVERIFY2(std::abs(gain[1] - gain[0]) <= 0.01,
                 qPrintable(QStringLiteral("%1 dB in parts, %2 dB whole").arg(gain[1]).arg(gain[0])));
    }

    // A track of an album image is cut into parts within the track: its own length, and its
    // own samples as faithfully as when it is encoded whole.
    void cutsATrackOfAnImage()
    {
        const Pcm image = Steady(2, 44100 * 15);
        const QString path = Written("image", image, int(SoundFileKind::Flac16));
        QVERIFY(!path.isEmpty());
        CueTrack track;
        track.number = 2;
        track.file = QStringLiteral("image.flac");
        track.start = 3 * kCueFramesPerSecond + 17;  // 3.23 s: within a FLAC frame
        track.end = 12 * kCueFramesPerSecond;
        const int64_t first = track.start * 44100 / kCueFramesPerSecond;
        const int64_t frames = track.end * 44100 / kCueFramesPerSecond - first;
        Pcm expected{44100, 2, {}};
        expected.samples.assign(image.samples.begin() + ptrdiff_t(first * 2),
                                image.samples.begin() + ptrdiff_t((first + frames) * 2));
        double snr[2] = {};
        for (const int cores : {1, 3}) {
            Transcoder transcoder{Transcoder::ProgressSink{}};
            transcoder.SetReplayGain(false);
            transcoder.SetEncodeParts(cores, 1.0);
            transcoder.SetDiagnostics(nullptr);
            transcoder.SetTrack(&track);
            const QString target = Path(QStringLiteral("track-%1.mp3").arg(cores));
            QVERIFY(transcoder.EncodeToMp3(path, target, Settings(false)));
            QCOMPARE(transcoder.EncodedParts(), cores);
            const Pcm decoded = DecodeMp3(target);
            QCOMPARE(decoded.Frames(), frames);
            snr[cores > 1] = Snr(expected, decoded, 0, frames);
        }
        QVERIFY2(snr[1] >= snr[0] - 1.0, qPrintable(QStringLiteral("%1 dB in parts, %2 dB whole").arg(snr[1]).arg(snr[0])));
    }

    // A FLAC cut short, whose header promises more than it holds, cannot be sought to where its
    // later parts would start: it is encoded whole, and fails or not as a whole encode does.
    void cutShortIsEncodedWhole()
    {
        const QString path = Written("short", Steady(2, 44100 * 10), int(SoundFileKind::Flac16));
        QVERIFY(!path.isEmpty());
        QByteArray bytes = ReadBytes(path);
        bytes.truncate(bytes.size() / 3);
        QVERIFY(WriteBytes(path, bytes));
        QString reason[2];
        for (const int cores : {1, 3}) {
            Transcoder transcoder{Transcoder::ProgressSink{}};
            transcoder.SetReplayGain(false);
            transcoder.SetEncodeParts(cores, 1.0);
            transcoder.SetDiagnostics(nullptr);
            const RunResult run = transcoder.EncodeToMp3(path, Path("short.mp3"), Settings(false));
            QVERIFY(!run.Ok());
            QCOMPARE(transcoder.EncodedParts(), 1);
            reason[cores > 1] = run.Reason();
        }
        QVERIFY(reason[0].contains(QLatin1String("damaged")));
        QCOMPARE(reason[1], reason[0]);
    }

    // A cancel stops every part: the run says it stopped, as a whole encode does, and leaves
    // neither its target nor a temporary output.
    void cancelStopsEveryPart_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("WAV") << -1;
        QTest::newRow("FLAC") << int(SoundFileKind::Flac16);
    }
    void cancelStopsEveryPart()
    {
        QFETCH(int, kind);
        const QString name = QStringLiteral("cancel-") + QTest::currentDataTag();
        const QString path = Written(name, Steady(2, 44100 * 9), kind);
        QVERIFY(!path.isEmpty());
        std::atomic_bool cancel{false};
        // Asked as soon as the first part has encoded a chunk, while the others run.
        Transcoder transcoder{[&cancel](int) { cancel = true; }};
        transcoder.SetCancelFlag(&cancel);
        transcoder.SetEncodeParts(3, 1.0);
        transcoder.SetDiagnostics(nullptr);
        const QString target = Path(name + ".mp3");
        const RunResult run = transcoder.EncodeToMp3(path, target, Settings(false));
        QVERIFY(!run.Ok());
        QCOMPARE(run.Reason(), QStringLiteral("Conversion of %1 stopped").arg(path));
        QVERIFY(!QFileInfo::exists(target));
        QVERIFY(TakeTemporaryOutputsIn(QFileInfo(target).absolutePath()).isEmpty());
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
