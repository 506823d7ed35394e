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

/// The Vorbis comment that says where a FLAC file's channels belong, as a WAVE channel mask, when
/// they are not in FLAC's own order for that many.
inline constexpr char kChannelMaskComment[] = "WAVEFORMATEXTENSIBLE_CHANNEL_MASK";

/// The channels a WAVE_FORMAT_EXTENSIBLE channel mask names, in bit order; empty unless it names
/// exactly `channels` of them.
ChannelLayout LayoutOfWaveMask(uint32_t mask, int channels);
/// FLAC's fixed order for 1 to 8 channels.
ChannelLayout FlacLayout(int channels);
/// The order Vorbis (and Opus's Vorbis mapping) fixes for 1 to 8 channels.
ChannelLayout VorbisLayout(int channels);

/// The WAVE channel mask of a layout; 0 when a channel has no bit of its own (mono, unknown), two
/// share one, or they are not in the mask's bit order.
uint32_t WaveMaskOf(const ChannelLayout& layout);

/// The orders output formats fix for their channels.
enum class ChannelOrder {
    Wave,    // WAV and FLAC: the WAVE mask's bit order (FLAC's own orders are of that kind)
    Vorbis,  // Ogg Vorbis and Opus: VorbisLayout, for up to 8 channels
};

/// How a source's channels go into an output format: output channel i is source channel from[i].
struct ChannelPlan {
    std::vector<int> from;  // empty: in the order they come
    ChannelLayout layout;   // the output's channels; empty when nobody knows
};

/// The plan for a source of that many channels and that layout (empty when it does not say, and
/// then taken for the usual WAVE order of that many). Side and back channels stand in for each
/// other where the format's order has one but not the other; a layout the order cannot take
/// goes in as it comes.
ChannelPlan PlanChannels(const ChannelLayout& source, int channels, ChannelOrder order);

/// Puts the channels of each interleaved frame in the plan's order.
void Reorder(const ChannelPlan& plan, int32_t* samples, int64_t frames);
void Reorder(const ChannelPlan& plan, float* samples, int64_t frames);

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
