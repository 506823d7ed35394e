#pragma once

#include <cstdint>
#include <vector>

namespace platform {

/// Where a channel of a file is meant to be played.
enum class Speaker : uint8_t {
    FrontLeft,
    FrontRight,
    FrontCentre,
    Lfe,
    BackLeft,
    BackRight,
    FrontLeftOfCentre,
    FrontRightOfCentre,
    BackCentre,
    SideLeft,
    SideRight,
    TopCentre,
    TopFrontLeft,
    TopFrontCentre,
    TopFrontRight,
    TopBackLeft,
    TopBackCentre,
    TopBackRight,
    Mono,
    Unknown,
};

/// A file's channels in their order; empty when the file does not say and its format fixes none.
using ChannelLayout = std::vector<Speaker>;

/// The channels a WAVE_FORMAT_EXTENSIBLE channel mask names, in bit order; empty unless it names
/// exactly `channels` of them.
ChannelLayout LayoutOfWaveMask(uint32_t mask, int channels);
/// FLAC's fixed order for 1 to 8 channels.
ChannelLayout FlacLayout(int channels);
/// The order Vorbis (and Opus's Vorbis mapping) fixes for 1 to 8 channels.
ChannelLayout VorbisLayout(int channels);

/// Mixes more than two channels down to stereo: front channels to their own side; a centre to
/// both sides at -3 dB; surround, side and back channels to their own side at -3 dB; a back
/// centre to both at -6 dB; the LFE left out; all scaled so that the sum of full-scale channels
/// cannot clip. A layout that is not known to it mixes as the usual layouts of 3 to 6 channels
/// (L R C, L R Ls Rs, L R C Ls Rs, L R C LFE Ls Rs), other counts alternating left and right.
class StereoMix {
public:
    StereoMix(const ChannelLayout& layout, int channels);
    /// Whether the file's layout decided the mix (else the fallback above did).
    bool LayoutKnown() const { return m_known; }
    /// in: frames of the file's channels; out: as many stereo frames.
    void Apply(const float* in, float* out, int64_t frames) const;

private:
    struct Weight {
        float left;
        float right;
    };
    std::vector<Weight> m_weights;
    bool m_known = false;
};

}  // namespace platform
