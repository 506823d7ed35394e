#pragma once

#include <array>
#include <cstdint>
#include <vector>

/// The true peak of a stream (ITU-R BS.1770): the highest magnitude of its samples and of the
/// values between them, as a 4x oversampling converter sees them (2x from 96 kHz, none from
/// 192 kHz). The interpolator is libebur128's (a 49-tap Hann-windowed sinc, no ringing past the
/// last sample), so the peak matches that library's; it is computed in float, eight outputs at a
/// time where the processor has AVX2 and four otherwise (to the same bits either way), and a
/// stretch of samples too low to reach the peak found so far is not interpolated.
class TruePeakMeter {
public:
    /// How many outputs are computed at a time: as many as the processor can (Widest), or four
    /// on any processor.
    enum class Lanes { Widest, Four };

    /// channels: 1 or 2; rate in Hz.
    TruePeakMeter(int channels, int rate, Lanes lanes = Lanes::Widest);

    /// Whether this processor computes eight outputs at a time.
    static bool HasEightLanes();

    /// Interleaved frames at full scale: 16-bit, 32-bit integer, or float within ±1.
    void Add(const int16_t* samples, int64_t frames);
    void Add(const int32_t* samples, int64_t frames);
    void Add(const float* samples, int64_t frames);

    /// Samples just before the first to be measured, for a stream measured in pieces: the
    /// interpolator's history, as it would be had it measured them, with none of their values.
    void Warm(const float* samples, int64_t frames);
    /// The next piece of the stream, measured apart (warmed on the samples before it), as if this
    /// meter had gone on to measure it: the higher peak, and that piece's history. False for a
    /// meter of other channels or rate, and nothing changes.
    bool Append(const TruePeakMeter& next);

    /// The highest magnitude over all channels so far (1.0 is full scale).
    double Peak() const;

private:
    template <typename Sample>
    void AddFrames(const Sample* samples, int64_t frames);
    void Measure(int channel, int64_t frames);

    static constexpr int kMaxTaps = 24;  // per phase, at 2x
    int m_channels = 0;
    bool m_eightLanes = false;
    int m_phases = 1;  // the interpolated phases between two samples: 3, 1, or none (0)
    int m_taps = 0;    // taps of each phase
    // m_coefficients[phase][s] weighs the s-th oldest of the phase's samples.
    std::array<std::array<float, kMaxTaps>, 3> m_coefficients{};
    float m_bound = 1;  // no interpolated value exceeds this times its samples' highest magnitude
    // Per channel: the last m_taps - 1 samples of the previous call, then the samples being measured.
    std::array<std::vector<float>, 2> m_history;
    std::array<float, 2> m_peak{};
};
