/*
 * Builds the integer reads on a decoder's float read: the 16-bit read calls the 32-bit one, which,
 * unless overridden, calls the float one; -1 passes through both.
 */
#include "core/audio/source_decoder.h"

#include <algorithm>
#include <cmath>

namespace platform {

// A decoder of floats read as integers: clipped at full scale, never wrapped.
int64_t SourceDecoder::Read(int32_t* buffer, int64_t frames)
{
    m_scratch.resize(size_t(frames * m_facts.channels));
    const int64_t n = Read(m_scratch.data(), frames);
    for (int64_t i = 0; i < n * m_facts.channels; ++i) {
        const double v = std::clamp(double(m_scratch[size_t(i)]), -1.0, 1.0);
        // 1.0 scales to 2147483648, one more than int32_t holds, so the second clamp makes it
        // 2147483647.
        buffer[i] = int32_t(std::clamp(std::llround(v * 2147483648.0), -2147483648LL, 2147483647LL));
    }
    return n;
}

int64_t SourceDecoder::Read(int16_t* buffer, int64_t frames)
{
    m_intScratch.resize(size_t(frames * m_facts.channels));
    const int64_t n = Read(m_intScratch.data(), frames);
    for (int64_t i = 0; i < n * m_facts.channels; ++i)
        buffer[i] = int16_t(m_intScratch[size_t(i)] >> 16);
    return n;
}

}  // namespace platform
