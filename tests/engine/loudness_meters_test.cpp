// The loudness and true peak written to the ReplayGain tags are our own meters': they must agree
// with libebur128 (its integrated loudness and true-peak modes, the reference loudgain and players
// use) on every kind of signal and however the samples are handed over.
#include "core/audio/gating_blocks.h"
#include "core/audio/loudness.h"
#include "core/audio/true_peak.h"
#include "support/test_main.h"

#include <QTest>

#include <ebur128.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace {

// The largest difference allowed between our peak and libebur128's.
constexpr double kAgreementDb = 0.01;
// And between the loudnesses: the same filter and blocks, summed in another order.
constexpr double kLoudnessAgreementLu = 0.0001;

enum class Fixture {
    Noise,
    QuarterRateSine,   // fs/4 at 45°: every sample at 0.707 of the peak between them
    NearFullScaleSine,
    ClippedSquare,     // a sine driven far into clipping: the corners ring above full scale
    HighTone,          // 19 kHz: peaks fall between samples
    QuietThenLoud,     // a long quiet stretch, then one loud burst
    PeakBetweenLowerSamples,  // a lone high sample, then a tone whose samples stay below it
    LoudAtTheEnd,      // the highest value in the last few samples
    Short,             // fewer samples than the interpolator's taps
    LoudThenQuiet,     // the quiet half falls below the relative gate
    NearTheGate,       // a tone whose blocks fall either side of the absolute gate
    Bass,              // 30 Hz, below the high-pass
    Silence,
};

enum class Type { Float, Int16, Int32 };

struct Signal {
    int channels = 2;
    int rate = 44100;
    std::vector<float> samples;  // interleaved
};

Signal Make(Fixture fixture, int channels, int rate, double seconds = 0.5)
{
    Signal signal{channels, rate, {}};
    const int64_t frames = fixture == Fixture::Short ? 5 : int64_t(rate * seconds);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.9f, 0.9f);
    const double pi = std::numbers::pi;
    for (int64_t i = 0; i < frames; ++i) {
        for (int ch = 0; ch < channels; ++ch) {
            const double t = double(i) / rate;
            const double phase = ch * 0.3;
            double v = 0;
            switch (fixture) {
            case Fixture::Noise: v = noise(random); break;
            case Fixture::QuarterRateSine: v = 0.98 * std::sin(pi / 2 * double(i) + pi / 4 + phase); break;
            case Fixture::NearFullScaleSine: v = 0.999 * std::sin(2 * pi * 997 * t + phase); break;
            case Fixture::ClippedSquare: v = std::clamp(4 * std::sin(2 * pi * 441 * t + phase), -1.0, 1.0); break;
            case Fixture::HighTone: v = 0.9 * std::sin(2 * pi * 19000 * t + phase); break;
            case Fixture::QuietThenLoud:
                v = i > frames - 600 ? 0.95 * std::sin(2 * pi * 5000 * t) : 0.01 * std::sin(2 * pi * 300 * t);
                break;
            case Fixture::PeakBetweenLowerSamples:
                v = i == 100 ? 0.8 : i > 1000 ? 0.62 * std::sin(pi / 2 * double(i) + pi / 4) : 0.0;
                break;
            case Fixture::LoudAtTheEnd: v = i >= frames - 3 ? (i % 2 ? -0.97 : 0.97) : 0.2 * std::sin(2 * pi * 100 * t); break;
            case Fixture::Short: v = (i % 2 ? -0.5 : 0.7) * (ch + 1) / 2.0; break;
            case Fixture::LoudThenQuiet: v = noise(random) * (i < frames / 2 ? 0.5 : 0.004); break;
            case Fixture::NearTheGate:
                // About -69 LUFS rising to -71 over the stream.
                v = 0.00045 * (1.0 - 0.25 * double(i) / double(frames)) * std::sin(2 * pi * 1000 * t + phase);
                break;
            case Fixture::Bass: v = 0.7 * std::sin(2 * pi * 30 * t + phase); break;
            case Fixture::Silence: v = 0; break;
            }
            signal.samples.push_back(float(v));
        }
    }
    return signal;
}

template <typename Sample>
std::vector<Sample> Converted(const std::vector<float>& samples, double scale)
{
    std::vector<Sample> out;
    for (const float v : samples)
        out.push_back(Sample(std::lround(std::clamp(double(v), -1.0, 1.0) * scale)));
    return out;
}

int AddTo(ebur128_state* meter, const float* p, size_t n)
{
    return ebur128_add_frames_float(meter, p, n);
}
int AddTo(ebur128_state* meter, const int16_t* p, size_t n)
{
    return ebur128_add_frames_short(meter, p, n);
}
int AddTo(ebur128_state* meter, const int32_t* p, size_t n)
{
    return ebur128_add_frames_int(meter, p, n);
}

struct MeterDeleter {
    void operator()(ebur128_state* meter) const { ebur128_destroy(&meter); }
};

// Our meter's peak, given the samples in pieces of `piece` frames.
template <typename Sample>
double OurPeak(const std::vector<Sample>& samples, int channels, int rate, int64_t piece,
               TruePeakMeter::Lanes lanes = TruePeakMeter::Lanes::Widest)
{
    TruePeakMeter ours(channels, rate, lanes);
    const int64_t frames = int64_t(samples.size()) / channels;
    for (int64_t at = 0; at < frames; at += piece)
        ours.Add(samples.data() + at * channels, std::min(piece, frames - at));
    return ours.Peak();
}

// Both meters given the samples in pieces of `piece` frames: {ours, libebur128's}.
template <typename Sample>
std::pair<double, double> Peaks(const std::vector<Sample>& samples, int channels, int rate, int64_t piece)
{
    const std::unique_ptr<ebur128_state, MeterDeleter> reference(
        ebur128_init(unsigned(channels), static_cast<unsigned long>(rate), EBUR128_MODE_TRUE_PEAK));
    const int64_t frames = int64_t(samples.size()) / channels;
    for (int64_t at = 0; at < frames; at += piece)
        AddTo(reference.get(), samples.data() + at * channels, size_t(std::min(piece, frames - at)));
    double expected = 0;
    for (int ch = 0; ch < channels; ++ch) {
        double p = 0;
        ebur128_true_peak(reference.get(), unsigned(ch), &p);
        expected = std::max(expected, p);
    }
    return {OurPeak(samples, channels, rate, piece), expected};
}

double DbApart(double a, double b)
{
    return std::fabs(20 * std::log10(a / b));
}

// libebur128's integrated loudness of the signals together (one signal: its own); -inf for
// silence.
double ReferenceLoudness(const std::vector<const Signal*>& signals)
{
    std::vector<std::unique_ptr<ebur128_state, MeterDeleter>> meters;
    std::vector<ebur128_state*> raw;
    for (const Signal* signal : signals) {
        meters.emplace_back(ebur128_init(unsigned(signal->channels), static_cast<unsigned long>(signal->rate),
                                         EBUR128_MODE_I));
        ebur128_add_frames_float(meters.back().get(), signal->samples.data(),
                                 signal->samples.size() / size_t(signal->channels));
        raw.push_back(meters.back().get());
    }
    double loudness = 0;
    ebur128_loudness_global_multiple(raw.data(), raw.size(), &loudness);
    return loudness;
}

// Our track, handed the signal in pieces of `piece` frames.
std::unique_ptr<TrackLoudness> Measured(const Signal& signal, int64_t piece, bool forAlbum)
{
    auto track = std::make_unique<TrackLoudness>(signal.channels, signal.rate, forAlbum);
    const int64_t frames = int64_t(signal.samples.size()) / signal.channels;
    for (int64_t at = 0; at < frames; at += piece)
        track->Add(signal.samples.data() + at * signal.channels, std::min(piece, frames - at));
    return track;
}

// A stream measured in pieces, cut at the given frames: each piece after the first warmed on the
// second before its cut, then each appended to the one before.
template <typename Meter>
std::unique_ptr<Meter> InPieces(const Signal& signal, const std::vector<int64_t>& cuts,
                                const std::function<std::unique_ptr<Meter>()>& make)
{
    std::unique_ptr<Meter> joined;
    const int64_t frames = int64_t(signal.samples.size()) / signal.channels;
    for (size_t k = 0; k <= cuts.size(); ++k) {
        const int64_t from = k == 0 ? 0 : cuts[k - 1];
        const int64_t to = k == cuts.size() ? frames : cuts[k];
        std::unique_ptr<Meter> piece = make();
        const int64_t warmFrom = std::max<int64_t>(from - signal.rate, 0);
        piece->Warm(signal.samples.data() + warmFrom * signal.channels, from - warmFrom);
        piece->Add(signal.samples.data() + from * signal.channels, to - from);
        if (!joined)
            joined = std::move(piece);
        else if (!joined->Append(*piece))
            return nullptr;
    }
    return joined;
}

}  // namespace

Q_DECLARE_METATYPE(Fixture)
Q_DECLARE_METATYPE(platform::ChannelLayout)
Q_DECLARE_METATYPE(Type)

class LoudnessMetersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void agreesWithLibebur128_data()
    {
        QTest::addColumn<Fixture>("fixture");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("rate");
        QTest::addColumn<Type>("type");
        QTest::addColumn<int>("piece");
        // The peak each signal is expected to have, about: a mistake in the interpolation shows
        // as a peak far from it, whatever libebur128 says.
        QTest::addColumn<double>("about");
        QTest::newRow("noise") << Fixture::Noise << 2 << 44100 << Type::Float << 4608 << 1.0;
        QTest::newRow("noise, 16-bit, one frame at a time") << Fixture::Noise << 2 << 44100 << Type::Int16 << 1 << 1.0;
        QTest::newRow("noise, 32-bit, mono") << Fixture::Noise << 1 << 48000 << Type::Int32 << 1000 << 1.0;
        QTest::newRow("fs/4 sine at 45 degrees") << Fixture::QuarterRateSine << 2 << 44100 << Type::Float << 1152 << 0.98;
        QTest::newRow("fs/4 sine, 16-bit") << Fixture::QuarterRateSine << 2 << 48000 << Type::Int16 << 333 << 0.98;
        QTest::newRow("sine near full scale") << Fixture::NearFullScaleSine << 2 << 44100 << Type::Float << 9216 << 0.999;
        QTest::newRow("clipped square") << Fixture::ClippedSquare << 2 << 44100 << Type::Float << 1152 << 1.0;
        QTest::newRow("clipped square, 96 kHz") << Fixture::ClippedSquare << 2 << 96000 << Type::Float << 777 << 1.0;
        QTest::newRow("19 kHz tone, 48 kHz") << Fixture::HighTone << 2 << 48000 << Type::Float << 4096 << 0.9;
        QTest::newRow("19 kHz tone, 96 kHz") << Fixture::HighTone << 1 << 96000 << Type::Int32 << 4096 << 0.9;
        QTest::newRow("19 kHz tone, 192 kHz") << Fixture::HighTone << 2 << 192000 << Type::Float << 4096 << 0.9;
        QTest::newRow("quiet, then a loud burst") << Fixture::QuietThenLoud << 2 << 44100 << Type::Float << 1152 << 0.95;
        QTest::newRow("peak between lower samples") << Fixture::PeakBetweenLowerSamples << 1 << 44100 << Type::Float
                                                    << 1152 << 0.62;
        QTest::newRow("loudest in the last samples") << Fixture::LoudAtTheEnd << 2 << 44100 << Type::Float << 1000 << 0.97;
        QTest::newRow("shorter than the filter") << Fixture::Short << 2 << 44100 << Type::Float << 2 << 0.7;
    }
    void agreesWithLibebur128()
    {
        QFETCH(Fixture, fixture);
        QFETCH(int, channels);
        QFETCH(int, rate);
        QFETCH(Type, type);
        QFETCH(int, piece);
        QFETCH(double, about);
        const Signal signal = Make(fixture, channels, rate);
        const auto [ours, expected] =
            type == Type::Int16   ? Peaks(Converted<int16_t>(signal.samples, 32767), channels, rate, piece)
            : type == Type::Int32 ? Peaks(Converted<int32_t>(signal.samples, 2147483647.0), channels, rate, piece)
                                  : Peaks(signal.samples, channels, rate, piece);
        QVERIFY2(expected > 0.3 * about && expected < 2 * about, qPrintable(QString::number(expected)));
        QVERIFY2(DbApart(ours, expected) <= kAgreementDb,
                 qPrintable(QStringLiteral("ours %1, libebur128 %2").arg(ours, 0, 'f', 7).arg(expected, 0, 'f', 7)));
    }

    // Eight outputs at a time (where the processor has AVX2) find the very peak four find, to the
    // last bit: the peak written to the tags does not depend on the processor.
    void eightLanesFindWhatFourFind_data()
    {
        agreesWithLibebur128_data();
    }
    void eightLanesFindWhatFourFind()
    {
        if (!TruePeakMeter::HasEightLanes())
            QSKIP("This processor has no AVX2: the meter computes four outputs at a time only");
        QFETCH(Fixture, fixture);
        QFETCH(int, channels);
        QFETCH(int, rate);
        QFETCH(Type, type);
        QFETCH(int, piece);
        const Signal signal = Make(fixture, channels, rate);
        const auto both = [&](const auto& samples) {
            return std::pair(OurPeak(samples, channels, rate, piece, TruePeakMeter::Lanes::Widest),
                             OurPeak(samples, channels, rate, piece, TruePeakMeter::Lanes::Four));
        };
        const auto [eight, four] = type == Type::Int16   ? both(Converted<int16_t>(signal.samples, 32767))
                                   : type == Type::Int32 ? both(Converted<int32_t>(signal.samples, 2147483647.0))
                                                         : both(signal.samples);
        QVERIFY(four > 0);
        QVERIFY2(eight == four, qPrintable(QStringLiteral("eight lanes %1, four %2").arg(eight, 0, 'g', 17).arg(four, 0, 'g', 17)));
    }

    // The peak between the samples is found: above the highest sample where the signal puts it.
    void findsThePeakBetweenSamples()
    {
        const Signal signal = Make(Fixture::QuarterRateSine, 1, 44100);
        TruePeakMeter meter(1, 44100);
        meter.Add(signal.samples.data(), int64_t(signal.samples.size()));
        float highest = 0;
        for (const float v : signal.samples)
            highest = std::max(highest, std::fabs(v));
        QVERIFY(highest < 0.71f);
        QVERIFY2(meter.Peak() > 0.95, qPrintable(QString::number(meter.Peak())));
    }

    void loudnessAgreesWithLibebur128_data()
    {
        QTest::addColumn<Fixture>("fixture");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("piece");
        QTest::newRow("noise") << Fixture::Noise << 2 << 44100 << 4608;
        QTest::newRow("noise, mono, 48 kHz, odd pieces") << Fixture::Noise << 1 << 48000 << 997;
        QTest::newRow("sine near full scale, 96 kHz") << Fixture::NearFullScaleSine << 2 << 96000 << 9216;
        QTest::newRow("19 kHz tone, 192 kHz") << Fixture::HighTone << 2 << 192000 << 4096;
        QTest::newRow("loud, then below the relative gate") << Fixture::LoudThenQuiet << 2 << 44100 << 1152;
        QTest::newRow("either side of the absolute gate") << Fixture::NearTheGate << 2 << 44100 << 1152;
        QTest::newRow("30 Hz, 22.05 kHz") << Fixture::Bass << 1 << 22050 << 1;
        QTest::newRow("clipped square, 8 kHz") << Fixture::ClippedSquare << 2 << 8000 << 333;
    }
    void loudnessAgreesWithLibebur128()
    {
        QFETCH(Fixture, fixture);
        QFETCH(int, channels);
        QFETCH(int, rate);
        QFETCH(int, piece);
        const Signal signal = Make(fixture, channels, rate, 3.05);
        const double expected = ReferenceLoudness({&signal});
        QVERIFY2(std::isfinite(expected) && expected < 10 && expected > -72, qPrintable(QString::number(expected)));
        for (const bool forAlbum : {false, true}) {
            const std::unique_ptr<TrackLoudness> track = Measured(signal, piece, forAlbum);
            // Before Finish, and after.
            for (int finished = 0; finished < 2; ++finished) {
                const std::optional<ReplayGainValue> value = track->Track();
                QVERIFY(value);
                const double ours = kReplayGainReferenceLufs - value->gain;
                QVERIFY2(std::fabs(ours - expected) <= kLoudnessAgreementLu,
                         qPrintable(QStringLiteral("ours %1, libebur128 %2").arg(ours, 0, 'f', 6).arg(expected, 0, 'f', 6)));
                track->Finish();
            }
        }
    }

    // More than two channels weigh as BS.1770 weighs them, by where they belong: the surround
    // ones +1.5 dB, the LFE not at all. libebur128, told the same speakers, finds the same
    // loudness and true peak.
    void surroundIsWeighedByItsSpeakers_data()
    {
        QTest::addColumn<platform::ChannelLayout>("layout");
        QTest::newRow("5.1 in FLAC's order") << platform::FlacLayout(6);
        QTest::newRow("5.1 in Vorbis' order") << platform::VorbisLayout(6);
        QTest::newRow("7.1") << platform::FlacLayout(8);
        QTest::newRow("3.0") << platform::FlacLayout(3);
        QTest::newRow("5.0") << platform::FlacLayout(5);
    }
    void surroundIsWeighedByItsSpeakers()
    {
        using S = platform::Speaker;
        QFETCH(platform::ChannelLayout, layout);
        const int channels = int(layout.size());
        Signal signal = Make(Fixture::Noise, channels, 48000, 3.05);
        for (size_t i = 0; i < signal.samples.size(); ++i)  // each channel at its own level
            signal.samples[i] *= float(0.2 + 0.1 * double(i % size_t(channels)));
        const std::unique_ptr<ebur128_state, MeterDeleter> reference(
            ebur128_init(unsigned(channels), 48000, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK));
        for (int c = 0; c < channels; ++c) {
            const S speaker = layout[size_t(c)];
            ebur128_set_channel(reference.get(), unsigned(c),
                                speaker == S::FrontLeft                                  ? EBUR128_LEFT
                                : speaker == S::FrontRight                               ? EBUR128_RIGHT
                                : speaker == S::FrontCentre                              ? EBUR128_CENTER
                                : speaker == S::BackLeft || speaker == S::SideLeft       ? EBUR128_LEFT_SURROUND
                                : speaker == S::BackRight || speaker == S::SideRight     ? EBUR128_RIGHT_SURROUND
                                                                                         : EBUR128_UNUSED);
        }
        ebur128_add_frames_float(reference.get(), signal.samples.data(), signal.samples.size() / size_t(channels));
        double expected = 0;
        ebur128_loudness_global(reference.get(), &expected);
        double expectedPeak = 0;
        for (int c = 0; c < channels; ++c) {
            double p = 0;
            ebur128_true_peak(reference.get(), unsigned(c), &p);
            expectedPeak = std::max(expectedPeak, p);
        }
        TrackLoudness track(channels, 48000, false, layout);
        QVERIFY(track.Valid());
        track.Add(signal.samples.data(), int64_t(signal.samples.size()) / channels);
        const std::optional<ReplayGainValue> value = track.Track();
        QVERIFY(value);
        const double ours = kReplayGainReferenceLufs - value->gain;
        QVERIFY2(std::fabs(ours - expected) <= kLoudnessAgreementLu,
                 qPrintable(QStringLiteral("ours %1, libebur128 %2").arg(ours, 0, 'f', 6).arg(expected, 0, 'f', 6)));
        QVERIFY2(DbApart(value->peak, expectedPeak) <= kAgreementDb,
                 qPrintable(QStringLiteral("ours %1, libebur128 %2").arg(value->peak).arg(expectedPeak)));
    }

    // No gain for what has no loudness: silence, a stream below the absolute gate, one shorter
    // than a block (libebur128 finds -inf for each).
    void noGainWithoutLoudness_data()
    {
        QTest::addColumn<Fixture>("fixture");
        QTest::addColumn<double>("seconds");
        QTest::newRow("silence") << Fixture::Silence << 2.0;
        QTest::newRow("below the gate") << Fixture::NearTheGate << 0.39;
        QTest::newRow("shorter than a block") << Fixture::Noise << 0.39;
    }
    void noGainWithoutLoudness()
    {
        QFETCH(Fixture, fixture);
        QFETCH(double, seconds);
        const Signal signal = Make(fixture, 2, 44100, seconds);
        QVERIFY(!std::isfinite(ReferenceLoudness({&signal})));
        const std::unique_ptr<TrackLoudness> track = Measured(signal, 1152, false);
        track->Finish();
        QVERIFY(!track->Track());
    }

    // An album's loudness is that of its tracks' audio together, whatever their rates.
    void albumAgreesWithLibebur128()
    {
        const Signal loud = Make(Fixture::Noise, 2, 44100, 2.0);
        const Signal quiet = Make(Fixture::LoudThenQuiet, 1, 48000, 4.0);
        const Signal tone = Make(Fixture::NearFullScaleSine, 2, 96000, 1.5);
        const double expected = ReferenceLoudness({&loud, &quiet, &tone});
        QVERIFY(std::isfinite(expected));
        std::vector<std::unique_ptr<TrackLoudness>> tracks;
        for (const Signal* signal : {&loud, &quiet, &tone})
            tracks.push_back(Measured(*signal, 1152, true));
        tracks[0]->Finish();  // one finished, the others not yet
        const std::optional<ReplayGainValue> album = TrackLoudness::Album({tracks[0].get(), tracks[1].get(), tracks[2].get()});
        QVERIFY(album);
        QVERIFY(std::fabs(kReplayGainReferenceLufs - album->gain - expected) <= kLoudnessAgreementLu);
        double peak = 0;
        for (const auto& track : tracks)
            peak = std::max(peak, track->Track()->peak);
        QCOMPARE(album->peak, peak);
        // A single finished without keeping its blocks cannot join an album.
        const std::unique_ptr<TrackLoudness> single = Measured(loud, 1152, false);
        single->Finish();
        QVERIFY(!TrackLoudness::Album({single.get(), tracks[1].get()}));
    }

    // A stream measured in pieces at once, each warmed on the second before it, then joined: the
    // blocks one meter finds, as many and each within rounding (the warmed filter's state is not
    // the same to the last bit), and the same true peak exactly.
    void piecesMeasureAsOne_data()
    {
        QTest::addColumn<Fixture>("fixture");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("rate");
        QTest::addColumn<std::vector<int64_t>>("cuts");  // in 100 ms hops
        const std::vector<int64_t> blocks{12, 24};
        QTest::newRow("noise, two cuts") << Fixture::Noise << 2 << 44100 << blocks;
        QTest::newRow("loud then quiet, mono, 48 kHz") << Fixture::LoudThenQuiet << 1 << 48000 << blocks;
        QTest::newRow("clipped square (above full scale)") << Fixture::ClippedSquare << 2 << 44100 << blocks;
        QTest::newRow("high tone, peaks at the cuts") << Fixture::HighTone << 2 << 44100 << blocks;
        QTest::newRow("bass, 5.1") << Fixture::Bass << 6 << 48000 << blocks;
        QTest::newRow("near the gate") << Fixture::NearTheGate << 2 << 44100 << std::vector<int64_t>{20};
        QTest::newRow("cuts within blocks") << Fixture::Noise << 2 << 44100 << std::vector<int64_t>{11, 26, 27};
        QTest::newRow("a piece shorter than a block") << Fixture::Noise << 2 << 44100 << std::vector<int64_t>{12, 14};
    }
    void piecesMeasureAsOne()
    {
        QFETCH(Fixture, fixture);
        QFETCH(int, channels);
        QFETCH(int, rate);
        QFETCH(std::vector<int64_t>, cuts);
        const Signal signal = Make(fixture, channels, rate, 4.0);
        const int64_t frames = int64_t(signal.samples.size()) / channels;
        for (int64_t& cut : cuts)
            cut *= GatingBlocks::HopFrames(rate);

        const std::vector<double> weights(size_t(channels), 1.0);
        GatingBlocks whole(channels, rate, weights);
        whole.Add(signal.samples.data(), frames);
        const std::unique_ptr<GatingBlocks> blocks =
            InPieces<GatingBlocks>(signal, cuts, [&] { return std::make_unique<GatingBlocks>(channels, rate, weights); });
        QVERIFY(blocks);
        QVERIFY(!whole.Energies().empty());
        QCOMPARE(blocks->Energies().size(), whole.Energies().size());
        for (size_t k = 0; k < whole.Energies().size(); ++k) {
            const double ours = blocks->Energies()[k], expected = whole.Energies()[k];
            QVERIFY2(std::fabs(ours - expected) <= 1e-10 * expected,
                     qPrintable(QStringLiteral("block %1: %2 against %3").arg(k).arg(ours, 0, 'g', 17).arg(expected, 0, 'g', 17)));
        }

        if (channels <= 2) {
            TruePeakMeter peak(channels, rate);
            peak.Add(signal.samples.data(), frames);
            const std::unique_ptr<TruePeakMeter> peaks =
                InPieces<TruePeakMeter>(signal, cuts, [&] { return std::make_unique<TruePeakMeter>(channels, rate); });
            QCOMPARE(peaks->Peak(), peak.Peak());
        }
        TrackLoudness track(channels, rate);
        track.Add(signal.samples.data(), frames);
        const std::unique_ptr<TrackLoudness> pieces =
            InPieces<TrackLoudness>(signal, cuts, [&] { return std::make_unique<TrackLoudness>(channels, rate); });
        QVERIFY(pieces);
        QCOMPARE(pieces->Track()->peak, track.Track()->peak);
        QVERIFY(std::fabs(pieces->Track()->gain - track.Track()->gain) < 1e-9);
    }

    // A piece joins only at the end of a hop, and only a meter of its kind.
    void piecesJoinOnlyAtAHop()
    {
        const Signal signal = Make(Fixture::Noise, 2, 44100, 1.0);
        TrackLoudness first(2, 44100), next(2, 44100), mono(1, 44100);
        first.Add(signal.samples.data(), GatingBlocks::HopFrames(44100) * 3 + 1);
        QVERIFY(!first.Append(next));
        first.Add(signal.samples.data(), GatingBlocks::HopFrames(44100) - 1);
        QVERIFY(!first.Append(mono));
        QVERIFY(first.Append(next));
        next.Finish();
        QVERIFY(!first.Append(next));
    }

    // The track's peak in the ReplayGain tags is the true peak.
    void trackPeakIsTheTruePeak()
    {
        const Signal signal = Make(Fixture::ClippedSquare, 2, 44100);
        const auto [ours, expected] = Peaks(signal.samples, 2, 44100, 1152);
        for (const bool forAlbum : {false, true}) {
            TrackLoudness track(2, 44100, forAlbum);
            QVERIFY(track.Valid());
            track.Add(signal.samples.data(), int64_t(signal.samples.size()) / 2);
            track.Finish();
            const std::optional<ReplayGainValue> value = track.Track();
            QVERIFY(value);
            QCOMPARE(value->peak, ours);
            QVERIFY(DbApart(value->peak, expected) <= kAgreementDb);
            QVERIFY(value->peak > 1.0);
        }
    }
};

WENDRAKE_TEST(LoudnessMetersTest)
#include "loudness_meters_test.moc"
