#include "core/audio/loudness.h"

#include "core/audio/true_peak.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>

namespace {

// The gating of EBU R128 (ITU-R BS.1770): blocks below -70 LUFS count for nothing, and of the rest
// those more than 10 LU below their mean.
constexpr double kAbsoluteGateLufs = -70.0;
constexpr double kRelativeGateLu = -10.0;
// Loudness = 10·log10(energy) - 0.691.
constexpr double kLoudnessOffset = -0.691;
// A block is 400 ms, one begins every 100 ms.
constexpr int64_t kHopsPerBlock = 4;

double EnergyOf(double loudness)
{
    return std::pow(10.0, (loudness - kLoudnessOffset) / 10.0);
}

double LoudnessOf(double energy)
{
    return 10.0 * std::log10(energy) + kLoudnessOffset;
}

}  // namespace

struct TrackLoudness::State {
    ebur128_state* meter = nullptr;
    int channels = 0;
    bool forAlbum = false;
    int64_t hopFrames = 0;       // 100 ms, rounded as the meter rounds it
    int64_t untilHop = 0;        // frames still to add before the next hop
    int64_t hops = 0;
    std::vector<double> blocks;  // energies of the blocks above the absolute gate (for an album)
    bool finished = false;
    double loudness = -HUGE_VAL;
    bool measured = false;
    double peak = 0;
    // The true peak is ours: libebur128's oversampling costs more than the rest of the measuring.
    std::optional<TruePeakMeter> truePeak;
    ~State()
    {
        if (meter)
            ebur128_destroy(&meter);
    }
};

namespace {

// The gain that takes a loudness to the reference; nothing for silence (-inf) or a failure.
std::optional<ReplayGainValue> GainFor(bool measured, double loudness, double peak)
{
    if (!measured || !std::isfinite(loudness))
        return std::nullopt;
    return ReplayGainValue{kReplayGainReferenceLufs - loudness, peak};
}

// The integrated loudness of blocks above the absolute gate, gated as the meter gates them.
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
    m_state->meter = ebur128_init(unsigned(channels), static_cast<unsigned long>(rate),
                                  EBUR128_MODE_I);
    m_state->truePeak.emplace(channels, rate);
    m_state->channels = channels;
    m_state->forAlbum = forAlbum;
    m_state->hopFrames = (int64_t(rate) + 5) / 10;
    m_state->untilHop = m_state->hopFrames;
}

TrackLoudness::~TrackLoudness() = default;

bool TrackLoudness::Valid() const
{
    return m_state->meter != nullptr || m_state->finished;
}

namespace {

int AddTo(ebur128_state* meter, const int16_t* samples, size_t frames)
{
    return ebur128_add_frames_short(meter, samples, frames);
}
int AddTo(ebur128_state* meter, const int32_t* samples, size_t frames)
{
    return ebur128_add_frames_int(meter, samples, frames);
}
int AddTo(ebur128_state* meter, const float* samples, size_t frames)
{
    return ebur128_add_frames_float(meter, samples, frames);
}

}  // namespace

template <typename Sample>
void TrackLoudness::AddFrames(const Sample* samples, int64_t frames)
{
    State& state = *m_state;
    if (!state.meter || state.finished || frames <= 0)
        return;
    state.truePeak->Add(samples, frames);
    if (!state.forAlbum) {
        AddTo(state.meter, samples, size_t(frames));
        return;
    }
    // Handed over hop by hop, so that each block is read off the meter as it completes it.
    while (frames > 0) {
        const int64_t n = std::min(frames, state.untilHop);
        AddTo(state.meter, samples, size_t(n));
        samples += n * state.channels;
        frames -= n;
        state.untilHop -= n;
        if (state.untilHop == 0) {
            state.untilHop = state.hopFrames;
            if (++state.hops >= kHopsPerBlock)
                KeepBlock();
        }
    }
}

void TrackLoudness::KeepBlock()
{
    // The momentary loudness is that of the last 400 ms: at a hop, the block just completed.
    double loudness = 0;
    if (ebur128_loudness_momentary(m_state->meter, &loudness) != EBUR128_SUCCESS || !std::isfinite(loudness)
        || loudness < kAbsoluteGateLufs)
        return;
    m_state->blocks.push_back(EnergyOf(loudness));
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
    if (!state.meter || state.finished)
        return;
    state.measured = ebur128_loudness_global(state.meter, &state.loudness) == EBUR128_SUCCESS;
    state.peak = state.truePeak->Peak();
    state.finished = true;
    if (state.forAlbum) {
        state.blocks.shrink_to_fit();
        ebur128_destroy(&state.meter);
        state.truePeak.reset();
    }
}

std::optional<ReplayGainValue> TrackLoudness::Track() const
{
    const State& state = *m_state;
    if (state.finished)
        return GainFor(state.measured, state.loudness, state.peak);
    if (!state.meter)
        return std::nullopt;
    double loudness = 0;
    const bool measured = ebur128_loudness_global(state.meter, &loudness) == EBUR128_SUCCESS;
    return GainFor(measured, loudness, state.truePeak->Peak());
}

std::optional<ReplayGainValue> TrackLoudness::Album(const std::vector<const TrackLoudness*>& tracks)
{
    if (tracks.empty())
        return std::nullopt;
    bool allKept = true;
    bool allMetered = true;
    double peak = 0;
    for (const TrackLoudness* track : tracks) {
        if (!track || !track->Valid())
            return std::nullopt;
        const State& state = *track->m_state;
        allKept = allKept && state.forAlbum;
        allMetered = allMetered && state.meter;
        peak = std::max(peak, state.finished ? state.peak : state.truePeak->Peak());
    }
    if (allKept) {
        std::vector<const std::vector<double>*> lists;
        for (const TrackLoudness* track : tracks)
            lists.push_back(&track->m_state->blocks);
        return GainFor(true, GatedLoudness(lists), peak);
    }
    if (!allMetered)
        return std::nullopt;
    std::vector<ebur128_state*> meters;
    for (const TrackLoudness* track : tracks)
        meters.push_back(track->m_state->meter);
    double loudness = 0;
    const bool measured =
        ebur128_loudness_global_multiple(meters.data(), meters.size(), &loudness) == EBUR128_SUCCESS;
    return GainFor(measured, loudness, peak);
}
