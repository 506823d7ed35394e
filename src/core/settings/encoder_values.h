#pragma once

#include <array>
#include <cstdint>

// The values the encoder settings may take, in one place for the settings store, the options
// page and the command-line tool.
namespace encoder_values {

/// The bit rates offered, in kbit/s, lowest first.
constexpr std::array<uint32_t, 14> kBitRates = {32,  40,  48,  56,  64,  80,  96,
                                                112, 128, 160, 192, 224, 256, 320};

/// The channel modes by their stored number, as the command line names them.
constexpr std::array<const char*, 4> kModeNames = {"stereo", "joint", "dual", "mono"};
constexpr int32_t kJointStereo = 1;

/// VBR quality: 0 is the best, 9 the lowest.
constexpr int32_t kBestVbrQuality = 0;
constexpr int32_t kLowestVbrQuality = 9;
constexpr int32_t kRecommendedVbrQuality = 2;
/// With VBR on, a maximum not above the minimum would make every frame the same size: the
/// encoder then goes up to the highest rate instead.
constexpr uint32_t kVbrLiftedMaximum = 320;
constexpr uint32_t VbrMaximum(uint32_t minimum, uint32_t maximum)
{
    return maximum > minimum ? maximum : kVbrLiftedMaximum;
}
/// A VBR range that starts at the lowest rate leaves the floor to the encoder; when VBR is then
/// turned off, that floor is no choice of a constant rate, and the encoder runs at this one.
constexpr uint32_t kConstantRateForVbrFloor = 128;
constexpr uint32_t ConstantRateAfterVbr(uint32_t vbrMinimum)
{
    return vbrMinimum == kBitRates.front() ? kConstantRateForVbrFloor : vbrMinimum;
}

/// The source sample rates the encoder takes (below 1000 Hz a source is not audio, and the
/// reader refuses it). MP3 carries nothing below 8 kHz, and libmp3lame's resampler writes past
/// its buffers on some tiny rates (found by fuzzing a 17 Hz header): a source below
/// kMinLameRate is raised to it by our own resampler before the encoder sees it.
constexpr uint32_t kMinSourceRate = 1000;
constexpr uint32_t kMinLameRate = 8000;
constexpr uint32_t kMaxSourceRate = 768000;
/// The sample rates an MP3 can carry (MPEG 1, 2 and 2.5).
constexpr std::array<uint32_t, 9> kMp3Rates = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
constexpr bool IsMp3Rate(uint32_t rate)
{
    for (uint32_t r : kMp3Rates)
        if (r == rate)
            return true;
    return false;
}
/// The MP3 rate closest to rate (the higher one of two as close).
constexpr uint32_t NearestMp3Rate(uint32_t rate)
{
    uint32_t best = kMp3Rates[0];
    for (uint32_t r : kMp3Rates) {
        const uint32_t d = r > rate ? r - rate : rate - r;
        const uint32_t bestD = best > rate ? best - rate : rate - best;
        if (d <= bestD)
            best = r;
    }
    return best;
}

/// The offered bit rate nearest to kbps (the lower one on a tie).
constexpr uint32_t NearestBitRate(int64_t kbps)
{
    uint32_t best = kBitRates.front();
    for (uint32_t rate : kBitRates) {
        const int64_t distance = kbps > rate ? kbps - rate : int64_t(rate) - kbps;
        const int64_t bestDistance = kbps > best ? kbps - best : int64_t(best) - kbps;
        if (distance < bestDistance)
            best = rate;
    }
    return best;
}

constexpr bool IsBitRate(int64_t kbps)
{
    return NearestBitRate(kbps) == kbps;
}

}  // namespace encoder_values
