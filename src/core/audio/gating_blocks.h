#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

/// The K-weighted energy of a stream's gating blocks (ITU-R BS.1770): each block is 400 ms, one
/// ends every 100 ms, and a block quieter than the absolute gate (-70 LUFS) is not kept. The
/// filter and the blocks are libebur128's, so the loudness computed from them is that library's;
/// both channels are filtered at once, and more than two a pair at a time.
class GatingBlocks {
public:
    /// channels: 1 or 2 (each weighs 1), or more, each of the weight given (BS.1770's: 1 for the
    /// front channels, 1.41 for the surround ones, 0 for the LFE); rate in Hz.
    GatingBlocks(int channels, int rate, const std::vector<double>& weights = {});

    /// A hop's frames at the rate (100 ms, rounded as libebur128 rounds it), and a block's hops.
    static int64_t HopFrames(int rate) { return (int64_t(std::max(rate, 1)) + 5) / 10; }
    static constexpr int kHopsPerBlock = 4;

    /// Interleaved frames at full scale: 16-bit, 32-bit integer, or float within ±1.
    void Add(const int16_t* samples, int64_t frames);
    void Add(const int32_t* samples, int64_t frames);
    void Add(const float* samples, int64_t frames);

    /// Samples just before the first to be measured, for a stream measured in pieces: they set
    /// the filter's state as if it had filtered them, and count in no block. A second of them
    /// leaves the filter within far less than a rounding error of its state in one pass.
    void Warm(const float* samples, int64_t frames);
    /// The next piece of the stream, measured apart (warmed on the samples before it), as if this
    /// meter had gone on to measure it: the blocks across the cut are made from both pieces'
    /// hops. This one must end at the end of a hop (false otherwise, and nothing changes). After
    /// a whole number of blocks' hops (a multiple of four) each block adds up its hops in the
    /// order one meter does.
    bool Append(const GatingBlocks& next);

    /// The mean square of each block kept so far (summed over the channels), in order.
    const std::vector<double>& Energies() const;
    /// Lets go of the kept blocks' memory, once they are no longer needed.
    void Release();

private:
    using Doubles = double __attribute__((vector_size(16)));  // one lane per channel
    // One or two channels filtered together: their state and their squares of the hop so far.
    struct Lanes {
        Doubles v[4]{};  // direct form II: the last four intermediate values
        Doubles hopSum{};
        Doubles weight{1.0, 1.0};
    };
    template <int Count, typename Sample>
    void Filter(const Sample* samples, int64_t frames, int stride, Lanes& lanes);
    template <typename Sample>
    void FilterAll(const Sample* samples, int64_t frames);
    template <typename Sample>
    void AddFrames(const Sample* samples, int64_t frames);
    void EndHop();
    void PushHop(double hop);

    int m_channels = 1;
    int64_t m_hopFrames = 0;
    int64_t m_untilHop = 0;   // frames still to come before the hop ends
    int64_t m_hops = 0;
    double m_a[5]{};          // the filter: a pre-filter shelf and a high-pass, as one 4th-order IIR
    double m_b[5]{};
    std::vector<Lanes> m_lanes;  // channels 0 and 1, then 2 and 3, …
    double m_lastHops[4]{};   // the energies of the last four hops, the newest at m_hops % 4
    double m_firstHops[3]{};  // of the first three: the blocks across a cut before them need them
    std::vector<double> m_energies;
};
