#include "core/audio/true_peak.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// Four floats, in one SSE register (GCC and Clang vector extensions).
using Floats = float __attribute__((vector_size(16)));
constexpr int kLanes = 4;

Floats Load(const float* p)
{
    Floats v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

Floats Abs(Floats v)
{
    return v < 0 ? -v : v;
}

Floats Max(Floats a, Floats b)
{
    return a > b ? a : b;
}

float Highest(Floats v)
{
    return std::max(std::max(v[0], v[1]), std::max(v[2], v[3]));
}

// The interpolator's length, over all its phases.
constexpr int kFilterTaps = 49;
// Frames deinterleaved at a time: the history stays in the first-level cache.
constexpr int64_t kPieceFrames = 1024;
// Outputs per test against the peak found so far: long enough that the test costs little,
// short enough that a quiet stretch is seen between loud ones.
constexpr int64_t kStretch = 64;

// The highest magnitude of p[0, count), count >= kLanes.
float HighestMagnitude(const float* p, int64_t count)
{
    Floats m = Abs(Load(p + count - kLanes));
    for (int64_t i = 0; i + kLanes <= count; i += kLanes)
        m = Max(m, Abs(Load(p + i)));
    return Highest(m);
}

// The interpolated values y[n] = sum_s c[s] * x[n + s] for n in [begin, end), and their highest
// magnitude together with the samples' own (x[n + taps - 1], the newest of each window).
template <int Phases, int Taps>
float InterpolatedPeak(const float* x, int64_t begin, int64_t end, const std::array<std::array<float, 24>, 3>& c)
{
    Floats m{};
    int64_t n = begin;
    for (; n + kLanes <= end; n += kLanes) {
        Floats acc[Phases] = {};
        for (int s = 0; s < Taps; ++s) {
            const Floats v = Load(x + n + s);
            for (int p = 0; p < Phases; ++p)
                acc[p] += c[size_t(p)][size_t(s)] * v;
        }
        m = Max(m, Abs(Load(x + n + Taps - 1)));
        for (int p = 0; p < Phases; ++p)
            m = Max(m, Abs(acc[p]));
    }
    float peak = Highest(m);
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

TruePeakMeter::TruePeakMeter(int channels, int rate) : m_channels(std::clamp(channels, 1, 2))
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
        for (int ch = 0; ch < m_channels; ++ch) {
            float* to = m_history[size_t(ch)].data() + m_taps - 1;
            for (int64_t i = 0; i < n; ++i)
                to[i] = ToFloat(samples[i * m_channels + ch]);
            Measure(ch, n);
        }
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
    for (int64_t begin = 0; begin < frames; begin += kStretch) {
        const int64_t end = std::min(frames, begin + kStretch);
        // No value of this stretch can beat the peak: nothing to interpolate. Skipping it never
        // changes the result, as every value computed is within m_bound of its window's highest.
        if (HighestMagnitude(x + begin, end - begin + m_taps - 1) * m_bound <= peak)
            continue;
        const float found = m_phases == 3 ? InterpolatedPeak<3, 12>(x, begin, end, m_coefficients)
                                          : InterpolatedPeak<1, 24>(x, begin, end, m_coefficients);
        peak = std::max(peak, found);
    }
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
