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

// The true peak of any number of channels: a meter for each pair of them.
class PeakMeters {
public:
    PeakMeters(int channels, int rate) : m_channels(channels)
    {
        for (int c = 0; c < channels; c += 2)
            m_meters.emplace_back(std::min(channels - c, 2), rate);
    }

    template <typename Sample>
    void Add(const Sample* samples, int64_t frames)
    {
        ForEachPair(samples, frames, [](TruePeakMeter& meter, const Sample* pair, int64_t n) { meter.Add(pair, n); });
    }

    void Warm(const float* samples, int64_t frames)
    {
        ForEachPair(samples, frames, [](TruePeakMeter& meter, const float* pair, int64_t n) { meter.Warm(pair, n); });
    }

    // Checked by the caller: meters of the same channels and rate.
    void Append(const PeakMeters& next)
    {
        for (size_t k = 0; k < m_meters.size() && k < next.m_meters.size(); ++k)
            m_meters[k].Append(next.m_meters[k]);
    }

    double Peak() const
    {
        double peak = 0;
        for (const TruePeakMeter& meter : m_meters)
            peak = std::max(peak, meter.Peak());
        return peak;
    }

private:
    // Hands each meter its pair of channels (or the last one alone).
    template <typename Sample, typename Use>
    void ForEachPair(const Sample* samples, int64_t frames, Use use)
    {
        if (m_channels <= 2) {
            use(m_meters.front(), samples, frames);
            return;
        }
        std::vector<Sample> pair;
        for (int c = 0; c < m_channels; c += 2) {
            const int count = std::min(m_channels - c, 2);
            pair.resize(size_t(frames) * size_t(count));
            for (int64_t f = 0; f < frames; ++f)
                for (int k = 0; k < count; ++k)
                    pair[size_t(f * count + k)] = samples[f * m_channels + c + k];
            use(m_meters[size_t(c / 2)], pair.data(), frames);
        }
    }

    int m_channels;
    std::vector<TruePeakMeter> m_meters;
};

// BS.1770's weight of a channel: the surround ones count 1.41 (+1.5 dB), the LFE nothing.
std::vector<double> ChannelWeights(const platform::ChannelLayout& layout, int channels)
{
    using S = platform::Speaker;
    const platform::ChannelLayout used =
        int(layout.size()) == channels ? layout : platform::FlacLayout(channels);  // the usual order
    std::vector<double> weights;
    for (int c = 0; c < channels; ++c) {
        const S speaker = c < int(used.size()) ? used[size_t(c)] : S::Unknown;
        weights.push_back(speaker == S::Lfe ? 0.0
                          : speaker == S::BackLeft || speaker == S::BackRight || speaker == S::SideLeft
                                  || speaker == S::SideRight
                              ? 1.41
                              : 1.0);
    }
    return weights;
}

struct TrackLoudness::State {
    bool forAlbum = false;
    bool finished = false;
    int channels = 0;
    int rate = 0;
    // The meters, made for a stream they can measure. Our own, not libebur128's: its
    // oversampling and its filter took more time than the decoding of the MP3 measured.
    std::optional<GatingBlocks> blocks;
    std::optional<PeakMeters> truePeak;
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

TrackLoudness::TrackLoudness(int channels, int rate, bool forAlbum, const platform::ChannelLayout& layout)
    : m_state(std::make_unique<State>())
{
    if (channels < 1 || rate <= 0)
        return;
    m_state->blocks.emplace(channels, rate, ChannelWeights(layout, channels));
    m_state->truePeak.emplace(channels, rate);
    m_state->forAlbum = forAlbum;
    m_state->channels = channels;
    m_state->rate = rate;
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

void TrackLoudness::Warm(const float* samples, int64_t frames)
{
    State& state = *m_state;
    if (!state.blocks || state.finished || frames <= 0)
        return;
    state.blocks->Warm(samples, frames);
    state.truePeak->Warm(samples, frames);
}

bool TrackLoudness::Append(const TrackLoudness& next)
{
    State& state = *m_state;
    const State& other = *next.m_state;
    if (!state.blocks || !other.blocks || state.finished || other.finished || state.channels != other.channels
        || state.rate != other.rate || !state.blocks->Append(*other.blocks))
        return false;
    state.truePeak->Append(*other.truePeak);
    return true;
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
