#pragma once

#include "core/audio/source_decoder.h"
#include "core/io/source_type.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

/// The lowest sample rate a source may have; below it a file is refused as not audio.
constexpr int kMinAudioRate = 1000;

class StereoMix;
class Upsampler;

/// Reads an encoder source by what it holds: WAV (any common flavour, the data chunk wherever it
/// lies), AIFF/AIFC and Ogg Vorbis through libsndfile, FLAC (native or in Ogg, 4 to 32 bits)
/// through libFLAC, Opus through libopusfile; delivered as interleaved samples at the precision
/// asked for. More than two channels are mixed down to stereo by their layout, unless the
/// caller keeps them (KeepChannels). Closes on destruction.
class AudioSourceReader {
public:
    AudioSourceReader();
    ~AudioSourceReader();
    AudioSourceReader(const AudioSourceReader&) = delete;
    AudioSourceReader& operator=(const AudioSourceReader&) = delete;

    /// Opens a source; on failure ErrorText() says why and KindName() what it is.
    bool Open(const QString& path);
    const QString& ErrorText() const { return m_error; }
    /// "WAV", "FLAC", "AIFF" or "Ogg".
    QString Kind() const;
    /// What the file holds, as messages name it: "FLAC", "Ogg Vorbis", "Opus", "Speex", "WAV", …
    const QString& KindName() const { return m_kindName; }
    /// What its content was found to be by the last Open, even a failed one.
    SourceType Type() const { return m_type; }
    /// The channels delivered: the file's, or 2 when it has more (mixed down).
    int Channels() const { return m_channels; }
    /// Delivers every channel of the file in its own order (see Layout) instead of a stereo mix;
    /// called right after Open.
    void KeepChannels();
    /// Where the delivered channels belong, in their order; empty when the file does not say.
    ChannelLayout Layout() const;
    /// The channels the file holds.
    int FileChannels() const;
    /// Whether the file's channel layout decided the mix down (see StereoMix).
    bool LayoutKnown() const;
    /// The rate delivered: the file's, or the one asked for by ResampleTo.
    int SampleRate() const { return m_rate; }
    int FileSampleRate() const;
    /// The frames the file states it holds, at the rate delivered; 0 when it does not say.
    int64_t Frames() const;
    bool FramesStated() const;
    /// The sample encoding ("Signed 16 bit PCM", "32 bit float", "20 bit FLAC", "Opus", …).
    QString FormatName() const;
    /// Bits per stored sample; 0 for an encoding without a fixed size.
    int BitsPerSample() const;
    /// Playing time in milliseconds, as stated; 0 when the file does not say.
    int64_t LengthMs() const;

    using Precision = SamplePrecision;
    Precision SourcePrecision() const;

    /// Delivers only the file's frames from first up to end (-1: its end), as a track of an album
    /// image; called right after Open. False, with ErrorText(), when the part lies past the file's
    /// stated end.
    bool Limit(int64_t first, int64_t end);

    /// Delivers the audio raised to a higher rate (as floats); for rates an MP3 cannot carry and
    /// the encoder cannot resample from.
    void ResampleTo(int rate);

    /// Reads up to frameCount frames into buffer (frameCount × Channels() samples); returns
    /// the frames read, 0 at the end, -1 on a read error (ErrorText() says which). Every format
    /// can be read in each type: 16-bit integers, 32-bit integers at full scale, or floats
    /// within ±1. Values beyond full scale (a float source peaking over 1.0) are clipped,
    /// never wrapped.
    int64_t ReadFrames(int16_t* buffer, int64_t frameCount);
    int64_t ReadFrames(int32_t* buffer, int64_t frameCount);
    int64_t ReadFrames(float* buffer, int64_t frameCount);
    /// Moves to a frame; false when it cannot. Any frame of an uncompressed file read at its own
    /// rate; otherwise only frame 0.
    bool SeekFrame(int64_t frame);

private:
    template <typename Sample>
    int64_t ReadFloatAs(Sample* buffer, int64_t frameCount);
    int64_t ReadMixed(float* buffer, int64_t frameCount);
    int64_t ReadResampled(float* buffer, int64_t frameCount);

    std::unique_ptr<SourceDecoder> m_decoder;
    std::unique_ptr<StereoMix> m_mix;
    std::unique_ptr<Upsampler> m_upsampler;
    QString m_error;
    QString m_kindName;
    SourceType m_type = SourceType::Unknown;
    int m_channels = 0;
    int m_rate = 0;
    std::vector<float> m_scratch;       // a float source read as integers
    std::vector<float> m_mixScratch;    // the file's channels before the mix down to stereo
    std::vector<float> m_resampled;     // output of the upsampler not yet delivered
    size_t m_resampledNext = 0;
    bool m_inputEnded = false;
};

}  // namespace platform
