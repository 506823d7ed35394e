#include "core/audio/true_peak.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <type_traits>
#include <utility>

namespace {

// Four floats, in one SSE register, and eight, in one AVX register (GCC and Clang vector
// extensions). Eight are used only where the processor has AVX2 (see PeakOfEight).
using Four = float __attribute__((vector_size(16)));
using Eight = float __attribute__((vector_size(32)));

// The interpolator's length, over all its phases.
constexpr int kFilterTaps = 49;
// Frames deinterleaved at a time: the history stays in the first-level cache.
constexpr int64_t kPieceFrames = 1024;
// Outputs per test against the peak found so far: long enough that the test costs little,
// short enough that a quiet stretch is seen between loud ones.
constexpr int64_t kStretch = 64;

using Coefficients = std::array<std::array<float, 24>, 3>;

// The helpers take and give no vector by value, and are always inlined: so the vector code is
// made for the instruction set of the function it lands in, and no call passes an AVX register
// from code built without AVX.
template <typename V>
[[gnu::always_inline]] inline void Load(V& v, const float* p)
{
    std::memcpy(&v, p, sizeof v);
}

// The highest and the lowest values seen, lane by lane: the highest magnitude is the larger of
// the highest and minus the lowest, one instruction a vector each.
template <typename V>
struct Extremes {
    V high{};
    V low{};
};

template <typename V>
[[gnu::always_inline]] inline void Keep(Extremes<V>& e, const V& v)
{
    e.high = e.high > v ? e.high : v;
    e.low = e.low < v ? e.low : v;
}

// The lanes at p, into e.
template <typename V>
[[gnu::always_inline]] inline void KeepAt(Extremes<V>& e, const float* p)
{
    V v;
    Load(v, p);
    Keep(e, v);
}

// The highest magnitude seen, or `from` when it is higher.
template <typename V>
[[gnu::always_inline]] inline float Highest(const Extremes<V>& e, float from)
{
    for (size_t i = 0; i < sizeof(V) / sizeof(float); ++i)
        from = std::max(from, std::max(e.high[i], -e.low[i]));
    return from;
}

// The highest magnitude of p[0, count), count >= the lanes of V.
template <typename V>
[[gnu::always_inline]] inline float HighestMagnitude(const float* p, int64_t count)
{
    constexpr int64_t kLanes = sizeof(V) / sizeof(float);
    Extremes<V> e;
    KeepAt(e, p + count - kLanes);
    for (int64_t i = 0; i + kLanes <= count; i += kLanes)
        KeepAt(e, p + i);
    return Highest(e, 0.0f);
}

// Calls f(std::integral_constant<int, i>) for i in [0, N), in order: the indices are constants
// where the compiler first looks at the code, so sums indexed by them live in registers.
template <int N, typename F>
[[gnu::always_inline]] inline void Repeat(F&& f)
{
    [&]<int... i>(std::integer_sequence<int, i...>) __attribute__((always_inline)) {
        (f(std::integral_constant<int, i>{}), ...);
    }(std::make_integer_sequence<int, N>{});
}

// Blocks of lanes of outputs from x + n on, each summed on its own: enough sums at once that
// the additions, each waiting for the one before, keep the processor busy. Every output is
// summed tap by tap in the same order whatever the vector width, so every width finds the
// same values to the last bit.
template <typename V, int Blocks, int Phases, int Taps>
[[gnu::always_inline]] inline void Interpolate(const float* x, int64_t n, const Coefficients& c, Extremes<V>& m)
{
    constexpr int kLanes = sizeof(V) / sizeof(float);
    V acc[Blocks * Phases] = {};
    for (int s = 0; s < Taps; ++s)
        Repeat<Blocks>([&](auto b) __attribute__((always_inline)) {
            V v;
            Load(v, x + n + b * kLanes + s);
            Repeat<Phases>([&](auto p) __attribute__((always_inline)) {
                acc[b * Phases + p] += c[size_t(p)][size_t(s)] * v;
            });
        });
    Repeat<Blocks>([&](auto b) __attribute__((always_inline)) {
        KeepAt(m, x + n + b * kLanes + Taps - 1);
        Repeat<Phases>([&](auto p) __attribute__((always_inline)) { Keep(m, acc[b * Phases + p]); });
    });
}

// The interpolated values y[n] = sum_s c[s] * x[n + s] for n in [begin, end), and their highest
// magnitude together with the samples' own (x[n + taps - 1], the newest of each window).
template <typename V, int Phases, int Taps>
[[gnu::always_inline]] inline float InterpolatedPeak(const float* x, int64_t begin, int64_t end, const Coefficients& c)
{
    constexpr int64_t kLanes = sizeof(V) / sizeof(float);
    constexpr int kBlocks = Phases == 1 ? 4 : 2;
    Extremes<V> m;
    int64_t n = begin;
    for (; n + kBlocks * kLanes <= end; n += kBlocks * kLanes)
        Interpolate<V, kBlocks, Phases, Taps>(x, n, c, m);
    for (; n + kLanes <= end; n += kLanes)
        Interpolate<V, 1, Phases, Taps>(x, n, c, m);
    float peak = Highest(m, 0.0f);
    for (; n < end; ++n) {
        peak = std::max(peak, std::fabs(x[n + Taps - 1]));
        for (int p = 0; p < Phases; ++p) {
            float acc = 0;
            for (int s = 0; s < Taps; ++s)
                acc += c[size_t(p)][size_t(s)] * x[n + s];
            peak = std::max(peak, std::fabs(acc));
        }
    }
    return peak;
}

// What Measure does with each piece of a channel, `frames` outputs from x on: the peak of the
// stretches that can beat `peak`, at the vector width V.
template <typename V>
[[gnu::always_inline]] inline float PeakOfPiece(const float* x, int64_t frames, int phases, int taps, float bound,
                                                float peak, const Coefficients& c)
{
    for (int64_t begin = 0; begin < frames; begin += kStretch) {
        const int64_t end = std::min(frames, begin + kStretch);
        // No value of this stretch can beat the peak: nothing to interpolate. Skipping it never
        // changes the result, as every value computed is within the bound of its window's highest.
        if (HighestMagnitude<V>(x + begin, end - begin + taps - 1) * bound <= peak)
            continue;
        const float found = phases == 3 ? InterpolatedPeak<V, 3, 12>(x, begin, end, c)
                                        : InterpolatedPeak<V, 1, 24>(x, begin, end, c);
        peak = std::max(peak, found);
    }
    return peak;
}

float PeakOfFour(const float* x, int64_t frames, int phases, int taps, float bound, float peak, const Coefficients& c)
{
    return PeakOfPiece<Four>(x, frames, phases, taps, bound, peak, c);
}

// Built for AVX2 but without FMA: a fused multiply-add would round differently from the four-lane
// code, and the peak written to the tags would then depend on the processor.
__attribute__((target("avx2"))) float PeakOfEight(const float* x, int64_t frames, int phases, int taps, float bound,
                                                   float peak, const Coefficients& c)
{
    return PeakOfPiece<Eight>(x, frames, phases, taps, bound, peak, c);
}

float ToFloat(int16_t sample)
{
    return float(double(sample) / 32768.0);
}
float ToFloat(int32_t sample)
{
    return float(double(sample) / 2147483648.0);
}
float ToFloat(float sample)
{
    return sample;
}

}  // namespace

bool TruePeakMeter::HasEightLanes()
{
    // Initialised first: a meter may be made before main, ahead of libgcc's own initialisation.
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

TruePeakMeter::TruePeakMeter(int channels, int rate, Lanes lanes)
    : m_channels(std::clamp(channels, 1, 2)), m_eightLanes(lanes == Lanes::Widest && HasEightLanes())
{
    const int factor = rate < 96000 ? 4 : rate < 192000 ? 2 : 1;
    m_phases = factor - 1;
    m_taps = m_phases > 0 ? (kFilterTaps - 1) / factor : 1;
    // A Hann-windowed sinc, split into one subfilter per phase: tap j belongs to phase j % factor
    // and weighs the sample j / factor steps back. Phase 0 is the sample itself (one tap of 1, the
    // others are zeros of the sinc), so it is measured as the sample peak.
    double worst = 1;
    for (int p = 1; p < factor; ++p) {
        double sum = 0;
        for (int j = p; j < kFilterTaps; j += factor) {
            const double m = double(j) - double(kFilterTaps - 1) / 2.0;
            const double x = m * std::numbers::pi / factor;
            const double c = std::sin(x) / x * 0.5 * (1 - std::cos(2 * std::numbers::pi * j / (kFilterTaps - 1)));
            const int back = j / factor;
            m_coefficients[size_t(p - 1)][size_t(m_taps - 1 - back)] = float(c);
            sum += std::fabs(double(float(c)));
        }
        worst = std::max(worst, sum);
    }
    // The sum of a phase's |c| bounds its output by its samples' highest magnitude; the margin
    // covers the rounding of the float sums (a few units in the last place of 12 or 24 terms).
    m_bound = float(worst * (1 + 1e-5));
    for (int ch = 0; ch < m_channels; ++ch)
        m_history[size_t(ch)].assign(size_t(m_taps - 1 + kPieceFrames), 0.0f);
}

template <typename Sample>
void TruePeakMeter::AddFrames(const Sample* samples, int64_t frames)
{
    while (frames > 0) {
        const int64_t n = std::min(frames, kPieceFrames);
        // Both channels in one pass over the frames.
        float* __restrict first = m_history[0].data() + m_taps - 1;
        if (m_channels == 2) {
            float* __restrict second = m_history[1].data() + m_taps - 1;
            for (int64_t i = 0; i < n; ++i) {
                first[i] = ToFloat(samples[2 * i]);
                second[i] = ToFloat(samples[2 * i + 1]);
            }
        } else {
            for (int64_t i = 0; i < n; ++i)
                first[i] = ToFloat(samples[i]);
        }
        for (int ch = 0; ch < m_channels; ++ch)
            Measure(ch, n);
        samples += n * m_channels;
        frames -= n;
    }
}

void TruePeakMeter::Measure(int channel, int64_t frames)
{
    float* x = m_history[size_t(channel)].data();
    float& peak = m_peak[size_t(channel)];
    if (m_phases == 0) {
        for (int64_t i = 0; i < frames; ++i)
            peak = std::max(peak, std::fabs(x[i]));
        return;
    }
    peak = m_eightLanes ? PeakOfEight(x, frames, m_phases, m_taps, m_bound, peak, m_coefficients)
                        : PeakOfFour(x, frames, m_phases, m_taps, m_bound, peak, m_coefficients);
    // The newest samples are the next call's history.
    std::copy(x + frames, x + frames + m_taps - 1, x);
}

void TruePeakMeter::Warm(const float* samples, int64_t frames)
{
    // The history is the last m_taps - 1 samples, the oldest first.
    const int64_t kept = m_taps - 1;
    const int64_t taken = std::min(frames, kept);
    for (int ch = 0; ch < m_channels; ++ch) {
        float* x = m_history[size_t(ch)].data();
        std::copy(x + taken, x + kept, x);
        for (int64_t i = 0; i < taken; ++i)
            x[kept - taken + i] = samples[(frames - taken + i) * m_channels + ch];
    }
}

bool TruePeakMeter::Append(const TruePeakMeter& next)
{
    if (next.m_channels != m_channels || next.m_taps != m_taps || next.m_coefficients != m_coefficients)
        return false;
    for (int ch = 0; ch < m_channels; ++ch) {
        m_peak[size_t(ch)] = std::max(m_peak[size_t(ch)], next.m_peak[size_t(ch)]);
        std::copy_n(next.m_history[size_t(ch)].begin(), m_taps - 1, m_history[size_t(ch)].begin());
    }
    return true;
}

void TruePeakMeter::Add(const int16_t* samples, int64_t frames)
{
    AddFrames(samples, frames);
}

void TruePeakMeter::Add(const int32_t* samples, int64_t frames)
{
    AddFrames(samples, frames);
}

void TruePeakMeter::Add(const float* samples, int64_t frames)
{
    AddFrames(samples, frames);
}

double TruePeakMeter::Peak() const
{
    return double(std::max(m_peak[0], m_peak[1]));
}
