#include "core/audio/resampler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace platform {

namespace {

constexpr int kHalfWidth = 16;   // input frames on each side of an output frame
constexpr int kTableSteps = 512;  // kernel values per input frame

// sinc(x) under a Blackman window reaching zero at ±kHalfWidth, tabulated from 0 to kHalfWidth.
const std::array<float, kHalfWidth * kTableSteps + 2>& Kernel()
{
    static const auto table = [] {
        std::array<float, kHalfWidth * kTableSteps + 2> t{};
        for (size_t i = 0; i < t.size(); ++i) {
            const double x = double(i) / kTableSteps;
            if (x >= kHalfWidth)
                continue;
            const double sinc = x == 0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
            const double w = 0.42 + 0.5 * std::cos(M_PI * x / kHalfWidth) + 0.08 * std::cos(2 * M_PI * x / kHalfWidth);
            t[i] = float(sinc * w);
        }
        return t;
    }();
    return table;
}

float KernelAt(double distance)
{
    const double position = std::abs(distance) * kTableSteps;
    const auto index = size_t(position);
    const auto& table = Kernel();
    if (index + 1 >= table.size())
        return 0.0f;
    const float fraction = float(position - double(index));
    return table[index] + (table[index + 1] - table[index]) * fraction;
}

}  // namespace

Upsampler::Upsampler(int fromRate, int toRate, int channels)
    : m_from(fromRate), m_to(toRate), m_channels(channels)
{
}

int64_t Upsampler::OutputFrames(int64_t frames, int fromRate, int toRate)
{
    return (frames * toRate + fromRate - 1) / fromRate;
}

void Upsampler::Push(const float* in, int64_t frames, std::vector<float>& out)
{
    m_input.insert(m_input.end(), in, in + frames * m_channels);
    m_inputFrames += frames;
    Emit(false, out);
}

void Upsampler::Finish(std::vector<float>& out)
{
    Emit(true, out);
}

void Upsampler::Emit(bool final, std::vector<float>& out)
{
    const int64_t total = final ? OutputFrames(m_inputFrames, int(m_from), int(m_to)) : INT64_MAX;
    for (; m_produced < total; ++m_produced) {
        // The output frame's place in input frames: whole part and fraction, exactly.
        const int64_t scaled = m_produced * m_from;
        const int64_t whole = scaled / m_to;
        const double fraction = double(scaled % m_to) / double(m_to);
        if (!final && whole + kHalfWidth >= m_inputFrames)
            break;  // it needs input that has not come yet
        for (int c = 0; c < m_channels; ++c) {
            double sum = 0;
            for (int64_t k = whole - kHalfWidth + 1; k <= whole + kHalfWidth; ++k) {
                if (k < m_inputStart || k >= m_inputFrames)
                    continue;  // before the start and after the end is silence
                sum += double(m_input[size_t((k - m_inputStart) * m_channels + c)])
                       * KernelAt(double(k - whole) - fraction);
            }
            out.push_back(float(sum));
        }
    }
    // Input no later output frame reaches is dropped.
    const int64_t nextWhole = m_produced * m_from / m_to;
    const int64_t keepFrom = std::max<int64_t>(m_inputStart, nextWhole - kHalfWidth + 1);
    if (keepFrom > m_inputStart) {
        m_input.erase(m_input.begin(), m_input.begin() + (keepFrom - m_inputStart) * m_channels);
        m_inputStart = keepFrom;
    }
}

}  // namespace platform
