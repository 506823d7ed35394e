#pragma once

#include "core/base/conversion.h"
#include "core/tags/cue_sheet.h"
#include "core/settings/encoder_settings.h"
#include "core/tags/id3v2_render.h"
#include "core/convert/run_notes.h"
#include "core/base/run_result.h"
#include "core/tags/tag_transfer.h"
#include "core/io/output_file.h"
#include "core/audio/pcm_source.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class TrackLoudness;
namespace platform {
class AudioSourceReader;
}

/// One worker's conversion object. Its runs execute on the worker's thread and touch only their
/// arguments and their own resources; progress leaves them through the sink, never by waiting
/// on the UI.
class Transcoder {
public:
    using ProgressSink = std::function<void(int percent)>;

    /// The sink is called on the running thread with each new percent.
    explicit Transcoder(ProgressSink sink);

    /// A flag another thread may set to stop a run at its next chunk; the partial target is
    /// then removed and the run fails.
    void SetCancelFlag(const std::atomic_bool* cancel) { m_cancel = cancel; }
    /// Blocks until the flag is set (its setter notifies it): a batch's steered run that stands
    /// for a long file waits so, instead of being one.
    void WaitForCancel() const
    {
        if (m_cancel)
            m_cancel->wait(false);
    }
    /// Where the decoder's diagnostic lines go (standard output unless said otherwise; null
    /// drops them).
    void SetDiagnostics(std::FILE* stream) { m_diagnostics = stream; }
    /// Whether the runs carry the source's tags into the target (they do unless told not to).
    void SetCopyTags(bool copy) { m_copyTags = copy; }
    /// Whether encoding runs measure the loudness and write the ReplayGain tags (they do unless
    /// told not to). A target that cannot be rewritten (a pipe) gets none.
    void SetReplayGain(bool write) { m_replayGain = write; }
    /// The ID3v2 version of the tags the runs write (an MP3's tag, a WAV's id3 chunk); 2.3
    /// unless told.
    void SetId3v2Version(Id3v2Version version) { m_id3v2Version = version; }
    /// Whether a decoding run may decode a long MP3's second half on another core at the same
    /// time (for a run that has the machine to itself; off unless told).
    void SetSplitDecode(bool split) { m_splitDecode = split; }
    /// On how many cores an encoding run may encode a long source in parts at once (for a run
    /// with cores to spare; 1, the default, encodes every file whole), and from how many
    /// seconds a source counts as long.
    void SetEncodeParts(int cores, double leastSeconds = kLeastSecondsInParts)
    {
        m_encodeCores = cores;
        m_leastSecondsInParts = leastSeconds;
    }
    static constexpr double kLeastSecondsInParts = 10;
    /// Whether an encoding run decodes a compressed source (FLAC, Ogg, Opus) on a thread of its
    /// own while it encodes, for a run with a core to spare (off unless told).
    void SetReadAhead(bool ahead) { m_readAhead = ahead; }
    /// Whether an encoding run to MP3 decodes and measures its output on a thread of its own
    /// while it writes it, instead of reading it back after, for a run with a core to spare (off
    /// unless told). The tags come out the same either way.
    void SetMeasureAlongside(bool alongside) { m_measureAlongside = alongside; }
    /// How many parts the last encoding run was encoded in (1: whole).
    int EncodedParts() const { return m_encodedParts; }
    /// Whether the last decoding run did so.
    bool DecodedInTwoHalves() const { return m_decodedInTwoHalves; }
    /// The loudness the last encoding run measured on its output (decoded, or for a lossless one
    /// the samples it was encoded from), handed over once (for
    /// the album gain); null when it measured none or failed.
    std::shared_ptr<const TrackLoudness> TakeLoudness() { return std::move(m_loudness); }
    /// What the last run changed in the audio (resampled, mixed down, shorter than its header),
    /// handed over once; each is in the log too.
    RunNotes TakeNotes() { return std::move(m_notes); }
    /// The exact playing time of the last encoding run's output, from the same decoding pass;
    /// nothing when it measured none.
    const std::optional<platform::PlayingTime>& WrittenTime() const { return m_writtenTime; }
    /// Whether an encoding run that succeeds leaves its output under its temporary name, tags and
    /// all, for the caller to put in place (TakeHeldOutput): an album's files wait so for the
    /// album gain (forAlbum: its measurement is kept whole for the album's), and small outputs
    /// so that their syncs go together. A run that fails leaves nothing either way.
    void SetHoldOutput(bool hold, bool forAlbum = false)
    {
        m_holdOutput = hold;
        m_forAlbum = hold && forAlbum;
    }
    /// The track of an album image the next runs convert, cut from their source and tagged from
    /// its sheet; null for the whole source. The caller keeps it alive while the runs go.
    void SetTrack(const CueTrack* track) { m_track = track; }
    /// The output the last run held, handed over once; null when it held none.
    std::unique_ptr<platform::OutputFile> TakeHeldOutput() { return std::move(m_output); }

    /// Runs write their target under a temporary name and put it in place only on success; they
    /// refuse a target that is their own source. Every failure is logged and returned with its
    /// reason; none is thrown.
    /// Encodes an encoder source (WAV, FLAC, AIFF, Ogg, Opus) into an MP3 file.
    RunResult EncodeToMp3(const QString& source, const QString& target, const EncoderSettings& settings);
    /// Decodes an MP3 file into a 16-bit stereo WAV file.
    RunResult DecodeToWav(const QString& source, const QString& target);
    /// Encodes an encoder source into a FLAC, Opus, Ogg Vorbis or WAV file, its tags and the
    /// gain measured on the written file after the audio (a FLAC or WAV, on what it was encoded
    /// from, which is what it decodes to); a source already in the target's
    /// format is copied as it is unless the settings ask to encode it again.
    RunResult EncodeToFormat(const QString& source, const QString& target, Conversion conversion,
                             const EncoderSettings& settings);
    /// The run the conversion takes: an MP3 encoded, an MP3 decoded to WAV, any other source
    /// encoded into the target's format.
    RunResult Convert(const QString& source, const QString& target, Conversion conversion,
                      const EncoderSettings& settings);

private:
    RunResult Encode(const QString& source, const QString& target, const EncoderSettings& settings);
    RunResult Decode(const QString& source, const QString& target);
    RunResult EncodeFormat(const QString& source, const QString& target, Conversion conversion,
                           const EncoderSettings& settings);
    /// Puts the source's bytes as they are into the target.
    RunResult CopySource(const QString& source, const QString& target);
    /// Opens an encoder source, refusing a chained Ogg file; keeps up to keepChannels of its
    /// channels, and notes a mix down to stereo of more.
    RunResult OpenSource(platform::AudioSourceReader& reader, const QString& source, int keepChannels = 2);
    /// What an opened source is called in the messages of its run ("the FLAC file …").
    static QString SourceName(const platform::AudioSourceReader& reader, const QString& source);
    /// Whether the source is a regular file; a FIFO, a device or a folder fails the run.
    RunResult RegularSource(const QString& source);
    /// The result of an inner run on a regular source, which fails through Fail or throws
    /// FileException; nothing thrown gets past it.
    template <class Run>
    RunResult Guarded(const QString& source, Run run);
    void Progress(int percent) const;
    /// Logs why the run fails and returns it as the run's result.
    RunResult Fail(const QString& line);
    void Diagnose(const char* line) const;
    /// Logs a line (format with two %s) and keeps text as a note of the run.
    void Note(const char* format, const QString& first, const QString& second, QString text);
    bool Cancelled() const { return m_cancel && m_cancel->load(std::memory_order_relaxed); }
    /// The file's frames at rate the track runs over, as AudioSourceReader::Limit takes them;
    /// 0 and -1 (the whole file) without a track.
    std::pair<int64_t, int64_t> TrackFrames(int64_t rate) const;
    /// The source's tags, the track's from its sheet over them when a track is cut.
    CarriedTags SourceTags(const QString& source);
    /// A fresh output file for the run, owned here, so that a held one outlives the run.
    platform::OutputFile& NewOutput();

    ProgressSink m_progress;
    const std::atomic_bool* m_cancel = nullptr;
    std::FILE* m_diagnostics = stdout;
    bool m_copyTags = true;
    bool m_replayGain = true;
    Id3v2Version m_id3v2Version = Id3v2Version::V23;
    bool m_splitDecode = false;
    bool m_decodedInTwoHalves = false;
    int m_encodeCores = 1;
    bool m_readAhead = false;
    bool m_measureAlongside = false;
    double m_leastSecondsInParts = kLeastSecondsInParts;
    int m_encodedParts = 1;
    bool m_holdOutput = false;
    bool m_forAlbum = false;
    const CueTrack* m_track = nullptr;
    std::shared_ptr<const TrackLoudness> m_loudness;
    RunNotes m_notes;
    std::optional<platform::PlayingTime> m_writtenTime;
    std::unique_ptr<platform::OutputFile> m_output;  // the run's; kept after it only when held
};
