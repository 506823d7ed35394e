/*
 * Measures the loudness and true peak of PCM with libebur128 and turns them into ReplayGain
 * values. Each TrackLoudness owns one meter, which the Add overloads feed and Track() reads.
 * Album() reads the meters of several tracks together, so those objects must still be alive when
 * it runs. Without a meter Add() does nothing, and Track() and Album() return nothing.
 */
#include "loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>

struct TrackLoudness::State {
    ebur128_state* meter = nullptr;
    ~State()
    {
        if (meter)
            ebur128_destroy(&meter);
    }
};

namespace {

// The gain that takes a loudness to the reference; nothing for silence (-inf) or a failure.
std::optional<ReplayGainValue> GainFor(int status, double loudness, double peak)
{
    if (status != EBUR128_SUCCESS || !std::isfinite(loudness))
        return std::nullopt;
    // A track 5 LU louder than the reference gets -5 dB, a quieter one a positive gain; the peak
    // is passed on unchanged.
    return ReplayGainValue{kReplayGainReferenceLufs - loudness, peak};
}

// The highest peak between the samples too (the audio oversampled, as a player's converter sees
// it); never below the highest sample.
double TruePeak(ebur128_state* meter)
{
    double peak = 0;
    for (unsigned channel = 0; channel < meter->channels; ++channel) {
        double p = 0;
        // A channel whose query fails is passed over; if all fail, the peak stays 0.
        if (ebur128_true_peak(meter, channel, &p) == EBUR128_SUCCESS)
            peak = std::max(peak, p);
    }
    return peak;
}

}  // namespace

QString ReplayGainText(double gain)
{
    return QString::asprintf("%.2f dB", gain);
}

QString ReplayGainPeakText(double peak)
{
    return QString::asprintf("%.6f", peak);
}

TrackLoudness::TrackLoudness(int channels, int rate) : m_state(std::make_unique<State>())
{
    // Other channel counts or rates leave the meter null, which Valid() reports.
    if (channels >= 1 && channels <= 2 && rate > 0)
        m_state->meter = ebur128_init(unsigned(channels), static_cast<unsigned long>(rate),
                                      EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
}

// Defaulted here because unique_ptr can delete State only where the type is complete.
TrackLoudness::~TrackLoudness() = default;

bool TrackLoudness::Valid() const
{
    return m_state->meter != nullptr;
}

// A frame is one sample of every channel, interleaved: 100 stereo frames are 200 values.
void TrackLoudness::Add(const int16_t* samples, int64_t frames)
{
    if (m_state->meter && frames > 0)
        ebur128_add_frames_short(m_state->meter, samples, size_t(frames));
}

void TrackLoudness::Add(const int32_t* samples, int64_t frames)
{
    if (m_state->meter && frames > 0)
        ebur128_add_frames_int(m_state->meter, samples, size_t(frames));
}

void TrackLoudness::Add(const float* samples, int64_t frames)
{
    if (m_state->meter && frames > 0)
        ebur128_add_frames_float(m_state->meter, samples, size_t(frames));
}

std::optional<ReplayGainValue> TrackLoudness::Track() const
{
    if (!m_state->meter)
        return std::nullopt;
    double loudness = 0;
    const int status = ebur128_loudness_global(m_state->meter, &loudness);
    return GainFor(status, loudness, TruePeak(m_state->meter));
}

std::optional<ReplayGainValue> TrackLoudness::Album(const std::vector<const TrackLoudness*>& tracks)
{
    std::vector<ebur128_state*> meters;
    double peak = 0;
    for (const TrackLoudness* track : tracks) {
        // One track without a meter voids the whole album value, as a gain over the rest would be
        // wrong for the album.
        if (!track || !track->m_state->meter)
            return std::nullopt;
        meters.push_back(track->m_state->meter);
        peak = std::max(peak, TruePeak(track->m_state->meter));
    }
    if (meters.empty())
        return std::nullopt;
    double loudness = 0;
    // Gates the blocks of all tracks together, so longer tracks weigh more; averaging the track
    // gains would give another result.
    const int status = ebur128_loudness_global_multiple(meters.data(), meters.size(), &loudness);
    return GainFor(status, loudness, peak);
}
