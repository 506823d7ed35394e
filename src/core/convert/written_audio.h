#pragma once

#include "core/base/result.h"

#include "core/audio/loudness.h"
#include "core/audio/pcm_source.h"
#include "core/mpeg/info_frame.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <thread>

/// What a written MP3 decodes to: its loudness (ReplayGain) and its exact playing time, from one
/// pass over its decoded samples. The check before a source's removal takes the time from here
/// instead of reading the file again.
struct WrittenAudio {
    std::shared_ptr<TrackLoudness> loudness;
    platform::PlayingTime time;
};

/// The decoded samples a gapless decode keeps of an MP3 stream, [begin, end), counted from the
/// first sample its first audio frame decodes to (the decoder's own delay in front of the audio
/// included): what its Info/LAME frame says the encoder put before and after the audio, taken off
/// as libmpg123 takes it off. Nothing when that leaves no sample.
struct KeptSamples {
    int64_t begin = 0;
    int64_t end = 0;
};
std::optional<KeptSamples> GaplessKept(const info_frame::Gapless& gapless, int64_t samplesPerFrame);

/// Decodes the MP3 file at path (a run's output, under its temporary name) and measures it;
/// forAlbum: it is a track of an album, whose loudness is kept for the album's (TrackLoudness).
/// The reason when it cannot be decoded or measured.
Result<WrittenAudio> MeasureWrittenMp3(const QString& path, bool forAlbum);

/// Decodes any other written file (FLAC, Opus, Ogg Vorbis, WAV) as a player decodes it, every
/// channel kept, and measures it; the reason when it cannot be decoded or measured.
Result<std::shared_ptr<TrackLoudness>> MeasureWrittenFile(const QString& path);

/// An MP3 measured while it is written, for a run with a core to spare: the run hands over its
/// stream piece by piece as it writes it, and a thread of its own decodes and meters the frames
/// meanwhile. It finds what MeasureWrittenMp3 finds in the finished file, sample for sample;
/// where it cannot be sure of that (an Info/LAME frame it does not expect, a frame that does not
/// decode) it finds nothing, and the file is measured instead.
class WrittenMp3Meter {
public:
    /// delay: the encoder's (Mp3Encoder::Delay); forAlbum as for MeasureWrittenMp3. Where no
    /// thread can be started, it finds nothing.
    WrittenMp3Meter(int delay, bool forAlbum);
    /// Stops the thread; whatever it measured goes with it.
    ~WrittenMp3Meter();
    WrittenMp3Meter(const WrittenMp3Meter&) = delete;
    WrittenMp3Meter& operator=(const WrittenMp3Meter&) = delete;

    /// The stream's next bytes, from its first frame (the one kept for the Info/LAME frame) on,
    /// copied; waits while the thread is far behind, never once it has given up.
    void Add(std::span<const uint8_t> bytes);
    /// After the last bytes: the Info/LAME frame written over the first frame. Waits for the
    /// thread; nothing when the file is to be measured instead.
    std::optional<WrittenAudio> Finish(std::span<const uint8_t> infoFrame);

private:
    void Start(int64_t begin, bool forAlbum);

    struct Shared;
    struct Measure;
    std::unique_ptr<Shared> m_shared;
    std::thread m_thread;  // last: it starts once everything it uses is made
};
