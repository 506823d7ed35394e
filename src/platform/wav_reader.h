#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

/// Reads an encoder source through libsndfile: a WAV file of any common flavour (the data chunk
/// wherever it lies, any sample format), FLAC, AIFF/AIFC, Ogg Vorbis or Opus, delivered as
/// interleaved samples at the precision asked for. More than two channels are mixed down to
/// stereo. Closes on destruction.
class WavReader {
public:
    WavReader();
    ~WavReader();
    WavReader(const WavReader&) = delete;
    WavReader& operator=(const WavReader&) = delete;

    /// Opens a source; on failure ErrorText() says why.
    bool Open(const QString& path);
    const QString& ErrorText() const { return m_error; }
    /// "WAV", "FLAC", "AIFF" or "Ogg".
    const QString& Kind() const { return m_kind; }
    /// The channels delivered: the file's, or 2 when it has more (mixed down).
    int Channels() const { return m_channels; }
    /// The channels the file holds.
    int FileChannels() const { return m_fileChannels; }
    int SampleRate() const { return m_sampleRate; }
    int64_t Frames() const { return m_frames; }
    /// The sample encoding as libsndfile names it ("Signed 16 bit PCM", "32 bit float", …).
    const QString& FormatName() const { return m_formatName; }
    /// Bits per stored sample; 0 for an encoding without a fixed size.
    int BitsPerSample() const { return m_bits; }
    /// Playing time in milliseconds.
    int64_t LengthMs() const;

    /// How many bits a sample needs to reach the encoder unchanged.
    enum class Precision {
        Int16,  // 8- and 16-bit sources
        Int32,  // 24- and 32-bit integer sources, left-justified in 32 bits
        Float,  // floating-point sources
    };
    Precision SourcePrecision() const { return m_precision; }

    /// Reads up to frameCount frames into buffer (frameCount × Channels() samples); returns
    /// the frames read, 0 at the end, -1 on a read error (ErrorText() says which). Every format
    /// can be read in each type: 16-bit integers, 32-bit integers at full scale, or floats
    /// within ±1. Values beyond full scale (a float source peaking over 1.0) are clipped,
    /// never wrapped.
    int64_t ReadFrames(int16_t* buffer, int64_t frameCount);
    int64_t ReadFrames(int32_t* buffer, int64_t frameCount);
    int64_t ReadFrames(float* buffer, int64_t frameCount);
    /// Moves to a frame; false when it cannot.
    bool SeekFrame(int64_t frame);

private:
    template <typename Sample, typename Read>
    int64_t ReadWith(Sample* buffer, int64_t frameCount, Read read);
    template <typename Sample>
    int64_t ReadFloatAs(Sample* buffer, int64_t frameCount);

    struct Handle;
    std::unique_ptr<Handle> m_handle;
    QString m_error;
    int m_channels = 0;
    int m_fileChannels = 0;
    QString m_kind;
    int m_sampleRate = 0;
    int64_t m_frames = 0;
    Precision m_precision = Precision::Int16;
    QString m_formatName;
    int m_bits = 0;
    std::vector<float> m_scratch;     // a float source read as integers
    std::vector<float> m_mixScratch;  // the file's channels before the mix down to stereo
};

}  // namespace platform
