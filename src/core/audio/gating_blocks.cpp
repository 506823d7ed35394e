#include "core/audio/gating_blocks.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Blocks below -70 LUFS count for nothing: loudness = 10·log10(energy) - 0.691.
const double kAbsoluteGateEnergy = std::pow(10.0, (-70.0 + 0.691) / 10.0);
// A state this small is flushed to zero, so that a long silence never reaches denormal numbers
// (which cost a hundred times more to compute with). In a hop the filter's slowest decay is
// about 1e-10, far from them; what is dropped weighs less than 1e-60 in a block's energy.
constexpr double kFlushBelow = 1e-30;

double ToDouble(int16_t sample)
{
    return double(sample) / 32768.0;
}
double ToDouble(int32_t sample)
{
    return double(sample) / 2147483648.0;
}
double ToDouble(float sample)
{
    return double(sample);
}

// A biquad's coefficients {b0, b1, b2} and {1, a1, a2}, by the bilinear transform at the rate.
struct Biquad {
    double b[3];
    double a[3];
};

// The pre-filter: a high shelf of about +4 dB above 1.5 kHz, the head's effect.
Biquad Shelf(double rate)
{
    const double f0 = 1681.974450955533;
    const double gain = 3.999843853973347;
    const double q = 0.7071752369554196;
    const double k = std::tan(std::numbers::pi * f0 / rate);
    const double vh = std::pow(10.0, gain / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;
    return {{(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0},
            {1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0}};
}

// The RLB weighting: a high-pass at 38 Hz.
Biquad HighPass(double rate)
{
    const double f0 = 38.13547087602444;
    const double q = 0.5003270373238773;
    const double k = std::tan(std::numbers::pi * f0 / rate);
    const double a0 = 1.0 + k / q + k * k;
    return {{1.0, -2.0, 1.0}, {1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0}};
}

// The product of two polynomials of degree 2.
void Multiply(const double (&p)[3], const double (&r)[3], double (&out)[5])
{
    out[0] = p[0] * r[0];
    out[1] = p[0] * r[1] + p[1] * r[0];
    out[2] = p[0] * r[2] + p[1] * r[1] + p[2] * r[0];
    out[3] = p[1] * r[2] + p[2] * r[1];
    out[4] = p[2] * r[2];
}

}  // namespace

GatingBlocks::GatingBlocks(int channels, int rate, const std::vector<double>& weights)
    : m_channels(std::max(channels, 1)), m_hopFrames(HopFrames(rate))
{
    m_lanes.resize(size_t(m_channels + 1) / 2);
    if (m_channels > 2)  // one or two weigh 1 each
        for (int c = 0; c < m_channels; ++c)
            m_lanes[size_t(c / 2)].weight[c % 2] = c < int(weights.size()) ? weights[size_t(c)] : 1.0;
    m_untilHop = m_hopFrames;
    const Biquad shelf = Shelf(std::max(rate, 1));
    const Biquad highPass = HighPass(std::max(rate, 1));
    Multiply(shelf.b, highPass.b, m_b);
    Multiply(shelf.a, highPass.a, m_a);
}

template <int Count, typename Sample>
void GatingBlocks::Filter(const Sample* samples, int64_t frames, int stride, Lanes& lanes)
{
    Doubles v1 = lanes.v[0], v2 = lanes.v[1], v3 = lanes.v[2], v4 = lanes.v[3];
    Doubles sum = lanes.hopSum;
    const double a1 = m_a[1], a2 = m_a[2], a3 = m_a[3], a4 = m_a[4];
    const double b0 = m_b[0], b1 = m_b[1], b2 = m_b[2], b3 = m_b[3], b4 = m_b[4];
    for (int64_t i = 0; i < frames; ++i) {
        const Doubles x = {ToDouble(samples[i * stride]), Count == 2 ? ToDouble(samples[i * stride + 1]) : 0.0};
        // The terms that do not wait for the previous output first: the recursion is one
        // multiply and one subtraction long.
        const Doubles ahead = x - a2 * v2 - a3 * v3 - a4 * v4;
        const Doubles v0 = ahead - a1 * v1;
        const Doubles y = b0 * v0 + b1 * v1 + b2 * v2 + b3 * v3 + b4 * v4;
        sum += y * y;
        v4 = v3;
        v3 = v2;
        v2 = v1;
        v1 = v0;
    }
    const Doubles kept[] = {v1, v2, v3, v4};
    for (int k = 0; k < 4; ++k) {
        Doubles v = kept[k];
        for (int lane = 0; lane < 2; ++lane)
            if (std::fabs(v[lane]) < kFlushBelow)
                v[lane] = 0;
        lanes.v[k] = v;
    }
    lanes.hopSum = sum;
}

template <typename Sample>
void GatingBlocks::FilterAll(const Sample* samples, int64_t frames)
{
    if (m_channels == 2)
        Filter<2>(samples, frames, 2, m_lanes[0]);
    else if (m_channels == 1)
        Filter<1>(samples, frames, 1, m_lanes[0]);
    else
        for (int c = 0; c < m_channels; c += 2) {
            if (c + 1 < m_channels)
                Filter<2>(samples + c, frames, m_channels, m_lanes[size_t(c / 2)]);
            else
                Filter<1>(samples + c, frames, m_channels, m_lanes[size_t(c / 2)]);
        }
}

template <typename Sample>
void GatingBlocks::AddFrames(const Sample* samples, int64_t frames)
{
    while (frames > 0) {
        const int64_t n = std::min(frames, m_untilHop);
        FilterAll(samples, n);
        samples += n * m_channels;
        frames -= n;
        m_untilHop -= n;
        if (m_untilHop == 0)
            EndHop();
    }
}

void GatingBlocks::EndHop()
{
    double hop = 0;
    for (Lanes& lanes : m_lanes) {
        const Doubles weighted = lanes.weight * lanes.hopSum;
        hop += weighted[0] + weighted[1];
        lanes.hopSum = Doubles{};
    }
    m_untilHop = m_hopFrames;
    PushHop(hop);
}

void GatingBlocks::PushHop(double hop)
{
    if (m_hops < 3)
        m_firstHops[m_hops] = hop;
    m_lastHops[m_hops % kHopsPerBlock] = hop;
    if (++m_hops < kHopsPerBlock)
        return;
    const double energy = (m_lastHops[0] + m_lastHops[1] + m_lastHops[2] + m_lastHops[3])
                          / double(kHopsPerBlock * m_hopFrames);
    if (energy >= kAbsoluteGateEnergy)
        m_energies.push_back(energy);
}

void GatingBlocks::Warm(const float* samples, int64_t frames)
{
    if (frames <= 0)
        return;
    std::vector<Doubles> sums;
    for (const Lanes& lanes : m_lanes)
        sums.push_back(lanes.hopSum);
    FilterAll(samples, frames);
    for (size_t k = 0; k < m_lanes.size(); ++k)
        m_lanes[k].hopSum = sums[k];
}

bool GatingBlocks::Append(const GatingBlocks& next)
{
    if (m_untilHop != m_hopFrames || next.m_channels != m_channels || next.m_hopFrames != m_hopFrames)
        return false;
    const int64_t base = m_hops;
    // The blocks that end in the next piece's first three hops begin in this one.
    const int64_t across = std::min<int64_t>(next.m_hops, kHopsPerBlock - 1);
    for (int64_t k = 0; k < across; ++k)
        PushHop(next.m_firstHops[k]);
    if (next.m_hops > across) {
        m_energies.insert(m_energies.end(), next.m_energies.begin(), next.m_energies.end());
        // Its last hops, at the places of this meter's count.
        for (int64_t k = 0; k < kHopsPerBlock; ++k)
            m_lastHops[(base + k) % kHopsPerBlock] = next.m_lastHops[k];
        m_hops = base + next.m_hops;
    }
    // And where it stands: its filter, and the hop it is in.
    m_lanes = next.m_lanes;
    m_untilHop = next.m_untilHop;
    return true;
}

void GatingBlocks::Add(const int16_t* samples, int64_t frames)
{
    AddFrames(samples, frames);
}

void GatingBlocks::Add(const int32_t* samples, int64_t frames)
{
    AddFrames(samples, frames);
}

void GatingBlocks::Add(const float* samples, int64_t frames)
{
    AddFrames(samples, frames);
}

const std::vector<double>& GatingBlocks::Energies() const
{
    return m_energies;
}

void GatingBlocks::Release()
{
    m_energies = {};
}
