#pragma once

#include "core/audio/channel_layout.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

/// ReplayGain 2.0 takes every track to -18 LUFS.
inline constexpr double kReplayGainReferenceLufs = -18.0;

/// A gain in dB and a peak (1.0 is full scale), as ReplayGain tags carry them.
struct ReplayGainValue {
    double gain = 0;
    double peak = 0;
};

/// "-6.52 dB": two decimals, as the ReplayGain tags write a gain.
QString ReplayGainText(double gain);
/// "0.988831": six decimals, as the tags write a peak.
QString ReplayGainPeakText(double peak);

/// The loudness of one track, measured on the samples as they are handed over (EBU R128
/// integrated loudness and the true peak, as libebur128 measures them). The loudness of each of
/// its gating blocks is kept (eight bytes each, ten a second); a track of an album keeps them
/// after Finish, so that the album's loudness can be computed over the blocks of all its tracks.
class TrackLoudness {
public:
    /// channels: as the samples come, more than two placed by layout (empty: the usual order of
    /// that many); check Valid. forAlbum: keep the blocks.
    TrackLoudness(int channels, int rate, bool forAlbum = false, const platform::ChannelLayout& layout = {});
    ~TrackLoudness();
    TrackLoudness(const TrackLoudness&) = delete;
    TrackLoudness& operator=(const TrackLoudness&) = delete;

    bool Valid() const;
    /// Interleaved frames at full scale: 16-bit, 32-bit integer, or float within ±1.
    void Add(const int16_t* samples, int64_t frames);
    void Add(const int32_t* samples, int64_t frames);
    void Add(const float* samples, int64_t frames);
    /// A track measured in pieces at once, each by a meter of its own: before its first samples,
    /// a later piece is given (float) samples that come before them, a second or more, which set
    /// its filters as measuring them would have without their counting; then each piece is
    /// appended to the one before, which makes this meter the one that measured both: the same
    /// true peak exactly, the same gating blocks within rounding. The piece before must end at
    /// the end of a 100 ms hop of its blocks (best, of a 400 ms block); the meters must be alike
    /// and not finished. False when not.
    void Warm(const float* samples, int64_t frames);
    bool Append(const TrackLoudness& next);
    /// The track is complete: its values are kept, and the meters let go of (but a track kept for
    /// an album keeps its blocks). Nothing can be added after it.
    void Finish();

    /// The track's gain and peak; nothing for silence, which no gain can bring to the reference.
    std::optional<ReplayGainValue> Track() const;
    /// The gain over all the tracks' audio together and the highest of their peaks; tracks that
    /// were finished must all have been kept for an album.
    static std::optional<ReplayGainValue> Album(const std::vector<const TrackLoudness*>& tracks);

private:
    template <typename Sample>
    void AddFrames(const Sample* samples, int64_t frames);

    struct State;
    std::unique_ptr<State> m_state;
};
