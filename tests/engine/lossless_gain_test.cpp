// A FLAC or WAV output is measured on the samples it is encoded from, not decoded again: its
// ReplayGain tags and loudness must be those the written file decodes to, to the last digit,
// whatever the run did to the samples on the way (quantized to the file's depth, channels kept).
#include "core/base/conversion.h"
#include "core/audio/loudness.h"
#include "core/convert/transcoder.h"
#include "core/convert/written_audio.h"
#include "core/tags/tag_transfer.h"
#include "support/audio.h"
#include "support/test_main.h"

#include <QDir>
#include <QTest>

#include <cmath>
#include <cstring>

using namespace test;

namespace {

QString Path(const QString& name)
{
    QDir().mkpath(TestHome() + "/lossless-gain");
    return TestHome() + "/lossless-gain/" + name;
}

// Doubles shown whole, so that a difference in the last bit fails and is seen.
QString Exact(double value)
{
    return QString::number(value, 'g', 17);
}

// Two seconds of a tone whose level falls by thirds (the gate leaves out the quiet end), each
// channel at a pitch of its own, with low-level noise in every bit down to the least.
std::vector<double> Signal(int rate, int channels)
{
    const int64_t frames = int64_t(rate) * 2;
    std::vector<double> samples(size_t(frames) * size_t(channels));
    uint32_t noise = 12345;
    for (int64_t i = 0; i < frames; ++i) {
        const double level = i < frames / 3 ? 0.93 : i < frames * 2 / 3 ? 0.2 : 0.003;
        for (int c = 0; c < channels; ++c) {
            noise = noise * 1664525u + 1013904223u;
            const double tone = std::sin(2 * M_PI * (220.0 + 110.0 * c) * double(i) / rate);
            samples[size_t(i * channels + c)] = level * tone + (double(noise >> 8) / double(1 << 24) - 0.5) * 1e-4;
        }
    }
    return samples;
}

// A WAV of the signal: integers of bits, or floats when bits is 0.
QByteArray SignalWav(int rate, int channels, int bits)
{
    const std::vector<double> signal = Signal(rate, channels);
    QByteArray data;
    for (double s : signal) {
        if (bits == 0) {
            const float f = float(s);
            data.append(reinterpret_cast<const char*>(&f), sizeof f);
            continue;
        }
        const auto full = double(int64_t(1) << (bits - 1));
        const auto value = int32_t(std::clamp(std::lround(s * full), long(-full), long(full - 1)));
        for (int b = 0; b < bits / 8; ++b)
            data.append(char(uint32_t(value) >> (8 * b)));
    }
    return MakeWavOf(rate, channels, bits == 0 ? kWaveFloat : kWavePcm, bits == 0 ? 32 : bits, data);
}

}  // namespace

class LosslessGainTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void measuredAsEncodedIsWhatTheFileDecodesTo_data()
    {
        QTest::addColumn<int>("conversion");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("bits");  // the source's; 0: floats
        QTest::addColumn<int>("rate");
        QTest::newRow("16-bit stereo to FLAC") << int(Conversion::ToFlac) << 2 << 16 << 44100;
        QTest::newRow("16-bit mono to FLAC") << int(Conversion::ToFlac) << 1 << 16 << 44100;
        QTest::newRow("24-bit stereo to FLAC") << int(Conversion::ToFlac) << 2 << 24 << 48000;
        QTest::newRow("24-bit mono to FLAC") << int(Conversion::ToFlac) << 1 << 24 << 96000;
        QTest::newRow("six channels to FLAC") << int(Conversion::ToFlac) << 6 << 16 << 48000;
        QTest::newRow("floats to a 24-bit FLAC") << int(Conversion::ToFlac) << 2 << 0 << 44100;
        QTest::newRow("24-bit to WAV") << int(Conversion::ToWav) << 2 << 24 << 44100;
        QTest::newRow("floats to WAV") << int(Conversion::ToWav) << 2 << 0 << 44100;
        QTest::newRow("six channels to WAV") << int(Conversion::ToWav) << 6 << 16 << 44100;
    }
    void measuredAsEncodedIsWhatTheFileDecodesTo()
    {
        QFETCH(int, conversion);
        QFETCH(int, channels);
        QFETCH(int, bits);
        QFETCH(int, rate);
        const auto to = Conversion(conversion);
        const QString name = QStringLiteral("%1ch%2b%3").arg(channels).arg(bits).arg(rate);
        const QString source = Path(name + QStringLiteral(".wav"));
        QVERIFY(WriteBytes(source, SignalWav(rate, channels, bits)));
        const QString target = Path(name + QStringLiteral("-out") + TargetExtension(to));

        Transcoder transcoder([](int) {});
        transcoder.SetDiagnostics(nullptr);
        const RunResult run = transcoder.Convert(source, target, to, {});
        QVERIFY2(run.Ok(), qPrintable(run.Reason()));
        const std::shared_ptr<const TrackLoudness> encoded = transcoder.TakeLoudness();
        QVERIFY(encoded);
        QVERIFY(QFile::exists(target));

        const Result<std::shared_ptr<TrackLoudness>> decoded = MeasureWrittenFile(target);
        QVERIFY2(decoded, qPrintable(decoded.Reason()));
        const std::optional<ReplayGainValue> mine = encoded->Track();
        const std::optional<ReplayGainValue> theirs = (*decoded)->Track();
        QVERIFY(mine && theirs);
        QCOMPARE(Exact(mine->gain), Exact(theirs->gain));
        QCOMPARE(Exact(mine->peak), Exact(theirs->peak));
        // The blocks kept for an album are the same, too.
        const auto album = TrackLoudness::Album({encoded.get()});
        const auto decodedAlbum = TrackLoudness::Album({decoded->get()});
        QVERIFY(album && decodedAlbum);
        QCOMPARE(Exact(album->gain), Exact(decodedAlbum->gain));

        const CarriedTags tags = ReadCarriedTags(target);
        QCOMPARE(tags.Text(QStringLiteral("REPLAYGAIN_TRACK_GAIN")), ReplayGainText(theirs->gain));
        QCOMPARE(tags.Text(QStringLiteral("REPLAYGAIN_TRACK_PEAK")), ReplayGainPeakText(theirs->peak));
    }
};

WENDRAKE_TEST(LosslessGainTest)
#include "lossless_gain_test.moc"
