#include "core/audio/channel_layout.h"

#include <algorithm>
#include <bit>

namespace platform {

namespace {

using S = Speaker;

constexpr float kMinus3dB = 0.70710678f;
constexpr float kMinus6dB = 0.5f;

// The speakers of a WAVE channel mask, bit by bit.
constexpr Speaker kMaskOrder[] = {
    S::FrontLeft,    S::FrontRight,     S::FrontCentre,  S::Lfe,         S::BackLeft,     S::BackRight,
    S::FrontLeftOfCentre, S::FrontRightOfCentre, S::BackCentre, S::SideLeft, S::SideRight, S::TopCentre,
    S::TopFrontLeft, S::TopFrontCentre, S::TopFrontRight, S::TopBackLeft, S::TopBackCentre, S::TopBackRight,
};

ChannelLayout Fixed(int channels, const std::vector<ChannelLayout>& byCount)
{
    if (channels < 1 || channels > int(byCount.size()))
        return {};
    return byCount[size_t(channels - 1)];
}

struct SpeakerWeight {
    float left;
    float right;
};

SpeakerWeight WeightOf(Speaker speaker)
{
    switch (speaker) {
    case S::FrontLeft:
    case S::FrontLeftOfCentre: return {1.0f, 0.0f};
    case S::FrontRight:
    case S::FrontRightOfCentre: return {0.0f, 1.0f};
    case S::FrontCentre:
    case S::TopCentre:
    case S::Mono: return {kMinus3dB, kMinus3dB};
    case S::BackLeft:
    case S::SideLeft:
    case S::TopFrontLeft:
    case S::TopBackLeft: return {kMinus3dB, 0.0f};
    case S::BackRight:
    case S::SideRight:
    case S::TopFrontRight:
    case S::TopBackRight: return {0.0f, kMinus3dB};
    case S::BackCentre:
    case S::TopFrontCentre:
    case S::TopBackCentre: return {kMinus6dB, kMinus6dB};
    case S::Lfe:
    case S::Unknown: break;
    }
    return {0.0f, 0.0f};
}

// Today's mix for a file that does not say its layout: the usual layouts of 3 to 6 channels,
// other counts alternating left and right.
ChannelLayout FallbackLayout(int channels)
{
    ChannelLayout layout = Fixed(channels, {{S::Mono},
                                            {S::FrontLeft, S::FrontRight},
                                            {S::FrontLeft, S::FrontRight, S::FrontCentre},
                                            {S::FrontLeft, S::FrontRight, S::BackLeft, S::BackRight},
                                            {S::FrontLeft, S::FrontRight, S::FrontCentre, S::BackLeft, S::BackRight},
                                            {S::FrontLeft, S::FrontRight, S::FrontCentre, S::Lfe, S::BackLeft,
                                             S::BackRight}});
    if (layout.empty())
        for (int c = 0; c < channels; ++c)
            layout.push_back(c % 2 == 0 ? S::FrontLeft : S::FrontRight);
    return layout;
}

}  // namespace

ChannelLayout LayoutOfWaveMask(uint32_t mask, int channels)
{
    if (std::popcount(mask) != channels)
        return {};
    ChannelLayout layout;
    for (size_t bit = 0; bit < std::size(kMaskOrder); ++bit)
        if (mask & (1u << bit))
            layout.push_back(kMaskOrder[bit]);
    return int(layout.size()) == channels ? layout : ChannelLayout{};
}

ChannelLayout FlacLayout(int channels)
{
    return Fixed(channels,
                 {{S::Mono},
                  {S::FrontLeft, S::FrontRight},
                  {S::FrontLeft, S::FrontRight, S::FrontCentre},
                  {S::FrontLeft, S::FrontRight, S::BackLeft, S::BackRight},
                  {S::FrontLeft, S::FrontRight, S::FrontCentre, S::BackLeft, S::BackRight},
                  {S::FrontLeft, S::FrontRight, S::FrontCentre, S::Lfe, S::BackLeft, S::BackRight},
                  {S::FrontLeft, S::FrontRight, S::FrontCentre, S::Lfe, S::BackCentre, S::SideLeft, S::SideRight},
                  {S::FrontLeft, S::FrontRight, S::FrontCentre, S::Lfe, S::BackLeft, S::BackRight, S::SideLeft,
                   S::SideRight}});
}

ChannelLayout VorbisLayout(int channels)
{
    return Fixed(channels,
                 {{S::Mono},
                  {S::FrontLeft, S::FrontRight},
                  {S::FrontLeft, S::FrontCentre, S::FrontRight},
                  {S::FrontLeft, S::FrontRight, S::BackLeft, S::BackRight},
                  {S::FrontLeft, S::FrontCentre, S::FrontRight, S::BackLeft, S::BackRight},
                  {S::FrontLeft, S::FrontCentre, S::FrontRight, S::BackLeft, S::BackRight, S::Lfe},
                  {S::FrontLeft, S::FrontCentre, S::FrontRight, S::SideLeft, S::SideRight, S::BackCentre, S::Lfe},
                  {S::FrontLeft, S::FrontCentre, S::FrontRight, S::SideLeft, S::SideRight, S::BackLeft, S::BackRight,
                   S::Lfe}});
}

StereoMix::StereoMix(const ChannelLayout& layout, int channels)
{
    m_known = int(layout.size()) == channels
              && std::none_of(layout.begin(), layout.end(), [](Speaker s) { return s == S::Unknown; });
    const ChannelLayout used = m_known ? layout : FallbackLayout(channels);
    float leftSum = 0.0f;
    float rightSum = 0.0f;
    for (Speaker speaker : used) {
        const SpeakerWeight w = WeightOf(speaker);
        m_weights.push_back({w.left, w.right});
        leftSum += w.left;
        rightSum += w.right;
    }
    // One scale for both sides keeps the balance; the louder side's sum decides it.
    const float scale = std::max(leftSum, rightSum);
    if (scale > 0.0f)
        for (Weight& w : m_weights) {
            w.left /= scale;
            w.right /= scale;
        }
}

void StereoMix::Apply(const float* in, float* out, int64_t frames) const
{
    const size_t channels = m_weights.size();
    for (int64_t f = 0; f < frames; ++f) {
        float left = 0.0f;
        float right = 0.0f;
        const float* frame = in + size_t(f) * channels;
        for (size_t c = 0; c < channels; ++c) {
            left += frame[c] * m_weights[c].left;
            right += frame[c] * m_weights[c].right;
        }
        out[2 * f] = left;
        out[2 * f + 1] = right;
    }
}

}  // namespace platform
