#include "core/audio/loudness.h"

#include "core/audio/gating_blocks.h"
#include "core/audio/true_peak.h"

#include <algorithm>
#include <cmath>

namespace {

// The relative gate of EBU R128 (ITU-R BS.1770): of the blocks above the absolute gate, those
// more than 10 LU below their mean count for nothing.
constexpr double kRelativeGateLu = -10.0;
// Loudness = 10·log10(energy) - 0.691.
constexpr double kLoudnessOffset = -0.691;

double LoudnessOf(double energy)
{
    return 10.0 * std::log10(energy) + kLoudnessOffset;
}

}  // namespace

struct TrackLoudness::State {
    bool forAlbum = false;
    bool finished = false;
    // The meters, made for a stream they can measure. Our own, not libebur128's: its
    // oversampling and its filter took more time than the decoding of the MP3 measured.
    std::optional<GatingBlocks> blocks;
    std::optional<TruePeakMeter> truePeak;
    double loudness = -HUGE_VAL;
    double peak = 0;
};

namespace {

// The gain that takes a loudness to the reference; nothing for silence (-inf).
std::optional<ReplayGainValue> GainFor(double loudness, double peak)
{
    if (!std::isfinite(loudness))
        return std::nullopt;
    return ReplayGainValue{kReplayGainReferenceLufs - loudness, peak};
}

// The integrated loudness of blocks above the absolute gate, gated as libebur128 gates them.
double GatedLoudness(const std::vector<const std::vector<double>*>& lists)
{
    double sum = 0;
    size_t count = 0;
    for (const std::vector<double>* blocks : lists)
        for (const double energy : *blocks)
            sum += energy, ++count;
    if (count == 0)
        return -HUGE_VAL;
    const double relativeGate = sum / double(count) * std::pow(10.0, kRelativeGateLu / 10.0);
    sum = 0;
    count = 0;
    for (const std::vector<double>* blocks : lists)
        for (const double energy : *blocks)
            if (energy >= relativeGate)
                sum += energy, ++count;
    return count == 0 ? -HUGE_VAL : LoudnessOf(sum / double(count));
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

TrackLoudness::TrackLoudness(int channels, int rate, bool forAlbum) : m_state(std::make_unique<State>())
{
    if (channels < 1 || channels > 2 || rate <= 0)
        return;
    m_state->blocks.emplace(channels, rate);
    m_state->truePeak.emplace(channels, rate);
    m_state->forAlbum = forAlbum;
}

TrackLoudness::~TrackLoudness() = default;

bool TrackLoudness::Valid() const
{
    return m_state->blocks.has_value();
}

template <typename Sample>
void TrackLoudness::AddFrames(const Sample* samples, int64_t frames)
{
    State& state = *m_state;
    if (!state.blocks || state.finished || frames <= 0)
        return;
    state.blocks->Add(samples, frames);
    state.truePeak->Add(samples, frames);
}

void TrackLoudness::Add(const int16_t* samples, int64_t frames)
{
    AddFrames(samples, frames);
}

void TrackLoudness::Add(const int32_t* samples, int64_t frames)
{
    AddFrames(samples, frames);
}

void TrackLoudness::Add(const float* samples, int64_t frames)
{
    AddFrames(samples, frames);
}

void TrackLoudness::Finish()
{
    State& state = *m_state;
    if (!state.blocks || state.finished)
        return;
    state.loudness = GatedLoudness({&state.blocks->Energies()});
    state.peak = state.truePeak->Peak();
    state.finished = true;
    state.truePeak.reset();
    if (!state.forAlbum)
        state.blocks->Release();
}

std::optional<ReplayGainValue> TrackLoudness::Track() const
{
    const State& state = *m_state;
    if (state.finished)
        return GainFor(state.loudness, state.peak);
    if (!state.blocks)
        return std::nullopt;
    return GainFor(GatedLoudness({&state.blocks->Energies()}), state.truePeak->Peak());
}

std::optional<ReplayGainValue> TrackLoudness::Album(const std::vector<const TrackLoudness*>& tracks)
{
    if (tracks.empty())
        return std::nullopt;
    double peak = 0;
    std::vector<const std::vector<double>*> lists;
    for (const TrackLoudness* track : tracks) {
        if (!track || !track->Valid())
            return std::nullopt;
        const State& state = *track->m_state;
        // A single's blocks were let go of when it was finished.
        if (state.finished && !state.forAlbum)
            return std::nullopt;
        peak = std::max(peak, state.finished ? state.peak : state.truePeak->Peak());
        lists.push_back(&state.blocks->Energies());
    }
    return GainFor(GatedLoudness(lists), peak);
}
