// Every sample kept: sources of more than 16 bits reach the encoder with all their bits, float
// sources keep their level, and what cannot be read is a failure.
#include "core/io/log.h"
#include "core/convert/transcoder.h"
#include "core/audio/audio_source_reader.h"
#include "support/audio.h"
#include "support/test_main.h"

#include <QDir>
#include <QTest>

#include <cmath>
#include <numbers>

using namespace test;

namespace {

QString Path(const QString& name)
{
    return TestHome() + "/precision/" + name;
}

constexpr int kRate = 44100;

// A two-tone signal in [-peak, peak], the same on both channels.
std::vector<double> Signal(double seconds, double peak)
{
    std::vector<double> out;
    const int frames = int(seconds * kRate);
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        const double v = peak
                         * (0.6 * std::sin(2 * std::numbers::pi * 440 * t)
                            + 0.4 * std::sin(2 * std::numbers::pi * 1250 * t));
        out.push_back(v);
        out.push_back(v);
    }
    return out;
}

QByteArray Int16Bytes(const std::vector<double>& signal)
{
    QByteArray bytes;
    for (double v : signal) {
        const auto s = int16_t(std::lround(v * 32767));
        bytes.append(reinterpret_cast<const char*>(&s), 2);
    }
    return bytes;
}

QByteArray Int24Bytes(const std::vector<double>& signal)
{
    QByteArray bytes;
    for (double v : signal) {
        const auto s = int32_t(std::lround(v * 8388607));
        bytes.append(char(s & 0xFF)).append(char((s >> 8) & 0xFF)).append(char((s >> 16) & 0xFF));
    }
    return bytes;
}

QByteArray FloatBytes(const std::vector<double>& signal)
{
    QByteArray bytes;
    for (double v : signal) {
        const auto f = float(v);
        bytes.append(reinterpret_cast<const char*>(&f), 4);
    }
    return bytes;
}

// Signal-to-noise ratio of an MP3 decoded against the signal, in dB.
double RoundTripSnr(const QString& wav, const std::vector<double>& signal)
{
    const QString mp3 = wav + ".mp3";
    EncoderSettings config = PlainEncoderSettings();
    config.vbrHeader = 1;  // gapless: the decoded samples line up with the source
    Transcoder transcoder(Transcoder::ProgressSink{});
    if (!transcoder.EncodeToMp3(wav, mp3, config))
        return -1000;
    const Pcm back = DecodeMp3(mp3);
    if (back.samples.size() != signal.size())
        return -2000;
    double power = 0, noise = 0;
    for (size_t i = 0; i < signal.size(); ++i) {
        const double original = signal[i] * 32768;
        power += original * original;
        noise += (back.samples[i] - original) * (back.samples[i] - original);
    }
    return 10 * std::log10(power / std::max(noise, 1e-9));
}

}  // namespace

class PrecisionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(TestHome() + "/precision"));
        InitLog();
    }

    // A 16-bit step would drop the low byte of every 24-bit sample.
    void lowBitsOf24BitSamplesReachTheEncoder()
    {
        const std::vector<int32_t> samples = {0x123456, -0x654321, 0x0000FF, -1, 0x7FFFFF, -0x800000};
        QByteArray bytes;
        for (int32_t s : samples)
            bytes.append(char(s & 0xFF)).append(char((s >> 8) & 0xFF)).append(char((s >> 16) & 0xFF));
        QVERIFY(WriteBytes(Path("low-bits.wav"), MakeWavOf(kRate, 2, kWavePcm, 24, bytes)));
        platform::AudioSourceReader reader;
        QVERIFY(reader.Open(Path("low-bits.wav")));
        QCOMPARE(reader.SourcePrecision(),
                 platform::AudioSourceReader::Precision::Int32);  // the run encodes 32-bit samples
        std::vector<int32_t> read(samples.size());
        QCOMPARE(reader.ReadFrames(read.data(), 3), int64_t(3));
        for (size_t i = 0; i < samples.size(); ++i)
            QCOMPARE(read[i], int32_t(uint32_t(samples[i]) << 8));
    }

    // A source of up to 16 bits is read as 16-bit samples straight from its decoder (libsndfile's
    // for WAV and AIFF, the 32-bit integers' top half for the others): the very samples the file
    // holds, the same as from 32-bit reads, in pieces of any size.
    void sixteenBitSourcesReadAsTheyAre_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("16-bit WAV") << "wav16";
        QTest::newRow("8-bit WAV") << "wav8";
        QTest::newRow("16-bit AIFF") << "aiff";
        QTest::newRow("16-bit FLAC") << "flac";
    }
    void sixteenBitSourcesReadAsTheyAre()
    {
        QFETCH(QString, kind);
        const Pcm tone = Tone(997, kRate, 2, 0.3, 20000);
        const QString path = Path("sixteen." + kind);
        if (kind == "wav8") {
            QByteArray bytes;
            for (const int16_t v : tone.samples)
                bytes.append(char(uint8_t((v >> 8) + 128)));  // 8-bit WAV samples are unsigned
            QVERIFY(WriteBytes(path, MakeWavOf(kRate, 2, kWavePcm, 8, bytes)));
        } else if (kind == "wav16") {
            QVERIFY(WriteBytes(path, MakeWav(tone)));
        } else {
            QVERIFY(WriteSoundFile(path, tone, kind == "aiff" ? SoundFileKind::Aiff : SoundFileKind::Flac16));
        }
        platform::AudioSourceReader narrow, wide;
        QVERIFY(narrow.Open(path));
        QVERIFY(wide.Open(path));
        QCOMPARE(narrow.SourcePrecision(), platform::AudioSourceReader::Precision::Int16);
        std::vector<int16_t> samples;
        std::vector<int32_t> wideSamples;
        for (int64_t piece = 1;; piece = piece * 3 + 1) {
            std::vector<int16_t> a(size_t(piece * 2));
            std::vector<int32_t> b(size_t(piece * 2));
            const int64_t n = narrow.ReadFrames(a.data(), piece);
            QCOMPARE(wide.ReadFrames(b.data(), piece), n);
            if (n <= 0)
                break;
            samples.insert(samples.end(), a.begin(), a.begin() + n * 2);
            wideSamples.insert(wideSamples.end(), b.begin(), b.begin() + n * 2);
        }
        QCOMPARE(samples.size(), tone.samples.size());
        for (size_t i = 0; i < samples.size(); ++i) {
            QCOMPARE(int32_t(samples[i]), wideSamples[i] >> 16);
            QCOMPARE(samples[i], kind == "wav8" ? int16_t(tone.samples[i] & ~0xFF) : tone.samples[i]);
        }
    }

    // Float samples keep their level: none is scaled by the file's peak, none beyond full scale
    // wraps around.
    void floatSamplesKeepTheirLevelAndClip()
    {
        const std::vector<float> samples = {0.5f, -0.25f, 1.5f, -3.0f, 0.999f, std::nanf("")};
        QByteArray bytes(reinterpret_cast<const char*>(samples.data()), qsizetype(samples.size() * 4));
        QVERIFY(WriteBytes(Path("float.wav"), MakeWavOf(kRate, 1, kWaveFloat, 32, bytes)));
        platform::AudioSourceReader reader;
        QVERIFY(reader.Open(Path("float.wav")));
        QCOMPARE(reader.SourcePrecision(), platform::AudioSourceReader::Precision::Float);
        std::vector<float> asFloat(samples.size());
        QCOMPARE(reader.ReadFrames(asFloat.data(), 6), int64_t(6));
        const std::vector<float> expected = {0.5f, -0.25f, 1.0f, -1.0f, 0.999f, 0.0f};
        QCOMPARE(asFloat, expected);
        QVERIFY(reader.SeekFrame(0));
        std::vector<int16_t> asShort(samples.size());
        QCOMPARE(reader.ReadFrames(asShort.data(), 6), int64_t(6));
        QVERIFY(std::abs(asShort[0] - 16384) <= 1);  // not scaled up to the peak of 3.0
        QVERIFY(asShort[2] >= 32766);                // clipped, not wrapped to a negative value
        QVERIFY(asShort[3] <= -32767);
    }

    // Through the encoder and a decoder, a 24-bit and a float source are as close to the signal
    // as the 16-bit one. A float file peaking at -2.6 dBFS used to come out at full scale.
    void roundTripsOfEveryPrecisionAreAsGood()
    {
        const std::vector<double> signal = Signal(2.0, 0.74);
        QVERIFY(WriteBytes(Path("s16.wav"), MakeWavOf(kRate, 2, kWavePcm, 16, Int16Bytes(signal))));
        QVERIFY(WriteBytes(Path("s24.wav"), MakeWavOf(kRate, 2, kWavePcm, 24, Int24Bytes(signal))));
        QVERIFY(WriteBytes(Path("f32.wav"), MakeWavOf(kRate, 2, kWaveFloat, 32, FloatBytes(signal))));
        const double snr16 = RoundTripSnr(Path("s16.wav"), signal);
        const double snr24 = RoundTripSnr(Path("s24.wav"), signal);
        const double snrFloat = RoundTripSnr(Path("f32.wav"), signal);
        qInfo("round-trip SNR at 128 kbit/s: 16-bit %.1f dB, 24-bit %.1f dB, float %.1f dB", snr16, snr24,
              snrFloat);
        QVERIFY(snr16 > 15);
        QVERIFY(snr24 >= snr16 - 0.5);
        QVERIFY(snrFloat >= snr16 - 0.5);
    }

    // A source that becomes shorter while it is read gives no MP3 at all, not a cut one.
    void sourceCutWhileReadFails()
    {
        const QString source = Path("cut.wav");
        QVERIFY(WriteBytes(source, MakeWav(Tone(440, kRate, 2, 3.0))));
        QFile::remove(Path("cut.mp3"));
        bool cut = false;
        Transcoder transcoder([&](int percent) {
            if (percent >= 20 && !cut)
                cut = QFile::resize(source, 44 + 4 * kRate / 2);
        });
        QVERIFY(!transcoder.EncodeToMp3(source, Path("cut.mp3"), PlainEncoderSettings()));
        QVERIFY(cut);
        QVERIFY(!QFile::exists(Path("cut.mp3")));
    }
};

WENDRAKE_TEST(PrecisionTest)
#include "precision_test.moc"
