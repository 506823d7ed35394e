#pragma once

#include <cstdint>
#include <vector>

namespace platform {

/// Raises a sample rate (1 Hz and up) to a higher one by band-limited (windowed-sinc)
/// interpolation: nothing above the source's own Nyquist frequency is made up. Interleaved floats,
/// any channel count, fed in pieces of any size.
class Upsampler {
public:
    Upsampler(int fromRate, int toRate, int channels);
    /// Appends the output frames that `frames` more input frames make ready to out.
    void Push(const float* in, int64_t frames, std::vector<float>& out);
    /// After the last input: appends the rest of the output to out.
    void Finish(std::vector<float>& out);
    /// How many output frames `frames` input frames become in all.
    static int64_t OutputFrames(int64_t frames, int fromRate, int toRate);

private:
    void Emit(bool final, std::vector<float>& out);

    int64_t m_from;
    int64_t m_to;
    int m_channels;
    std::vector<float> m_input;  // input frames from m_inputStart on
    int64_t m_inputStart = 0;
    int64_t m_inputFrames = 0;   // all input frames so far
    int64_t m_produced = 0;      // output frames so far
};

}  // namespace platform
