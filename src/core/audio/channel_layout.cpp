/*
 * Turns wave masks and channel counts into ordered speaker layouts, then uses them to reorder
 * interleaved channels or to mix them down to stereo. An empty layout means not known throughout,
 * and an empty order in a plan means the samples stay as they are. PlanChannels works out an order
 * once and Reorder applies it in place to each block. StereoMix likewise fixes its weights when
 * built, and Apply only multiplies and adds.
 */
#include "core/audio/channel_layout.h"

#include <algorithm>
#include <bit>
#include <numeric>

namespace platform {

namespace {

using S = Speaker;

// One over the square root of two: a channel sent to both sides at this gain keeps its total
// power.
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
    // The first entry is for one channel, hence the minus one below. Counts outside the table,
    // such as 0 or 9 with eight entries, give an empty layout.
    if (channels < 1 || channels > int(byCount.size()))
        return {};
    return byCount[size_t(channels - 1)];
}

struct SpeakerWeight {
    float left;
    float right;
};

// A speaker on one side adds nothing to the other; those in the middle go to both equally. The
// low-frequency channel and unknown ones get zero and are left out of the mix.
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
    // Only counts above six get here with channels to place. Seven become left, right, left and so
    // on: four left and three right, which StereoMix then scales by 4.
    if (layout.empty())
        for (int c = 0; c < channels; ++c)
            layout.push_back(c % 2 == 0 ? S::FrontLeft : S::FrontRight);
    return layout;
}

}  // namespace

ChannelLayout LayoutOfWaveMask(uint32_t mask, int channels)
{
    // A mask naming more or fewer speakers than there are channels cannot say which is which. 0x3F
    // with six channels passes and gives front left, front right, centre, LFE, back left and back
    // right.
    if (std::popcount(mask) != channels)
        return {};
    ChannelLayout layout;
    for (size_t bit = 0; bit < std::size(kMaskOrder); ++bit)
        if (mask & (1u << bit))
            layout.push_back(kMaskOrder[bit]);
    // Bits above the table's 18 count in the first check but add no speaker, so the size has to be
    // compared again.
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
    // Unlike FLAC's order, the centre stands between left and right and the LFE comes last, so
    // three channels or five and more need reordering between the two.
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

uint32_t WaveMaskOf(const ChannelLayout& layout)
{
    uint32_t mask = 0;
    int lastBit = -1;
    for (Speaker speaker : layout) {
        const auto* bit = std::find(std::begin(kMaskOrder), std::end(kMaskOrder), speaker);
        const int index = int(bit - std::begin(kMaskOrder));
        // A mask cannot express order, so speakers must come in rising bit order without repeats.
        // Left, centre, right are bits 0, 2, 1 and give 0 at the third. Mono and Unknown are not
        // in the table and give 0 as well.
        if (bit == std::end(kMaskOrder) || index <= lastBit)
            return 0;
        mask |= 1u << index;
        lastBit = index;
    }
    return mask;
}

namespace {

// One unknown speaker makes the whole layout unknown. Mono counts as unknown too, as it names no
// position among several channels.
bool Known(const ChannelLayout& layout, int channels)
{
    return int(layout.size()) == channels && std::none_of(layout.begin(), layout.end(), [](Speaker s) {
               return s == S::Unknown || s == S::Mono;
           });
}

// The side channel for a back one and the other way round: 5.1 is written both ways.
Speaker StandIn(Speaker speaker)
{
    switch (speaker) {
    case S::SideLeft: return S::BackLeft;
    case S::SideRight: return S::BackRight;
    case S::BackLeft: return S::SideLeft;
    case S::BackRight: return S::SideRight;
    default: return speaker;
    }
}

// Where each speaker of target is in source (each source channel used once); empty when one is
// not there.
std::vector<int> Placed(const ChannelLayout& source, const ChannelLayout& target)
{
    std::vector<int> from;
    std::vector<bool> used(source.size(), false);
    for (Speaker wanted : target) {
        int found = -1;
        for (Speaker candidate : {wanted, StandIn(wanted)}) {
            for (size_t i = 0; i < source.size() && found < 0; ++i)
                if (!used[i] && source[i] == candidate)
                    found = int(i);
            if (found >= 0)
                break;
        }
        if (found < 0)
            return {};
        used[size_t(found)] = true;
        from.push_back(found);
    }
    return from;
}

template <typename Sample>
void ReorderFrames(const std::vector<int>& from, Sample* samples, int64_t frames)
{
    const size_t channels = from.size();
    std::vector<Sample> frame(channels);
    for (int64_t f = 0; f < frames; ++f) {
        Sample* at = samples + size_t(f) * channels;
        // The frame is copied first because writing in place would overwrite channels still to be
        // read. With from = {0, 2, 1}, left, right, centre become left, centre, right.
        std::copy(at, at + channels, frame.begin());
        for (size_t c = 0; c < channels; ++c)
            at[c] = frame[size_t(from[c])];
    }
}

}  // namespace

ChannelPlan PlanChannels(const ChannelLayout& source, int channels, ChannelOrder order)
{
    // One or two channels are never reordered; their layout is passed on only if it names as many
    // speakers as there are channels.
    if (channels <= 2)
        return {{}, int(source.size()) == channels ? source : ChannelLayout{}};
    const bool known = Known(source, channels);
    if (order == ChannelOrder::Wave) {
        if (!known)
            return {};  // a reader takes the usual order of that many
        // The mask's bit order, so that a mask can say where each channel belongs.
        std::vector<int> from(static_cast<size_t>(channels));
        // Sorts channel numbers rather than speakers, so the result says which source channel goes
        // to each place. Left, centre, right have bits 0, 2, 1 and give {0, 2, 1}.
        std::iota(from.begin(), from.end(), 0);
        const auto bitOf = [](Speaker s) {
            return std::find(std::begin(kMaskOrder), std::end(kMaskOrder), s) - std::begin(kMaskOrder);
        };
        std::stable_sort(from.begin(), from.end(),
                         [&](int a, int b) { return bitOf(source[size_t(a)]) < bitOf(source[size_t(b)]); });
        ChannelLayout layout;
        for (int c : from)
            layout.push_back(source[size_t(c)]);
        if (WaveMaskOf(layout) == 0)
            return {{}, source};  // two channels of one speaker: no mask says that
        return {from, layout};
    }
    // An unknown source is taken to be in FLAC's order. For six channels that gives from = {0, 2,
    // 1, 4, 5, 3}: the centre moves to second place and the LFE from fourth to last.
    const ChannelLayout assumed = known ? source : FlacLayout(channels);
    const ChannelLayout target = VorbisLayout(channels);
    std::vector<int> from = Placed(assumed, target);
    // More than eight channels have no target, and a source lacking a wanted speaker has no
    // placement. Both keep their order, with the layout reported only if it was known.
    if (target.empty() || from.empty())
        return {{}, known ? source : ChannelLayout{}};
    return {from, target};
}

void Reorder(const ChannelPlan& plan, int32_t* samples, int64_t frames)
{
    if (!plan.from.empty())
        ReorderFrames(plan.from, samples, frames);
}

void Reorder(const ChannelPlan& plan, float* samples, int64_t frames)
{
    if (!plan.from.empty())
        ReorderFrames(plan.from, samples, frames);
}

StereoMix::StereoMix(const ChannelLayout& layout, int channels)
{
    // Mono is accepted here, unlike in Known, because WeightOf has a weight for it. A wrong count
    // or an unknown speaker brings in the fallback, which always has one speaker per channel.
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
    // For 5.1 each side sums to 1 + 0.707 + 0.707 = 2.414, so front left ends at 0.414 and the
    // centre at 0.293 per side. Weights on a side then add up to at most 1, and input within ±1
    // stays there but for rounding. A sum of zero, as with LFE alone, leaves silence instead of
    // dividing by zero.
    if (scale > 0.0f)
        for (Weight& w : m_weights) {
            w.left /= scale;
            w.right /= scale;
        }
}

void StereoMix::Apply(const float* in, float* out, int64_t frames) const
{
    // The number of weights is also the step from frame to frame, so the input must have the
    // channel count the mix was built for.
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
