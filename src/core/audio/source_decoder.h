#pragma once

#include "core/base/result.h"
#include "core/audio/channel_layout.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

/// How many bits a sample needs to reach the encoder unchanged.
enum class SamplePrecision {
    Int16,  // sources of up to 16 bits
    Int32,  // integer sources of more than 16 bits, left-justified in 32 bits
    Float,  // floating-point sources and lossy codecs
};

/// What a source says of itself when it is opened.
struct SourceFacts {
    QString kind;        // "WAV", "FLAC", "AIFF" or "Ogg"
    QString formatName;  // the sample encoding: "Signed 16 bit PCM", "20 bit FLAC", "Opus", …
    int rate = 0;
    int channels = 0;
    int64_t frames = -1;  // -1 when the file does not state its length
    int bits = 0;         // bits per stored sample; 0 for an encoding without a fixed size
    SamplePrecision precision = SamplePrecision::Int16;
    ChannelLayout layout;  // empty when unknown
};

/// One library's decoder of one source, delivering the file's own channels.
class SourceDecoder {
public:
    virtual ~SourceDecoder() = default;
    const SourceFacts& Facts() const { return m_facts; }
    /// Why the last call failed.
    const QString& ErrorText() const { return m_error; }
    /// Reads up to `frames` frames; the frames read, 0 at the end, -1 on an error. Integers at
    /// full 32-bit scale; floats within ±1 for full scale (a float source may go beyond).
    virtual int64_t Read(int32_t* buffer, int64_t frames);
    virtual int64_t Read(float* buffer, int64_t frames) = 0;
    /// For a source of up to 16 bits: its samples as they are (the top half of Read's integers).
    virtual int64_t Read(int16_t* buffer, int64_t frames);
    virtual bool Rewind() = 0;
    /// Moves to a frame, sample-exact; false when it cannot (a decoder that goes nowhere but to
    /// its start), and then it is rewound before it is read again.
    virtual bool Seek(int64_t frame) { return frame == 0 && Rewind(); }

protected:
    SourceFacts m_facts;
    QString m_error;

private:
    std::vector<float> m_scratch;
    std::vector<int32_t> m_intScratch;
};

// Each opens path, or fails saying why it cannot.
/// libsndfile: WAV, AIFF, Ogg Vorbis.
Result<std::unique_ptr<SourceDecoder>> OpenSndfileDecoder(const QString& path);
/// libFLAC: native FLAC, or FLAC in Ogg when ogg is set.
Result<std::unique_ptr<SourceDecoder>> OpenFlacDecoder(const QString& path, bool ogg);
/// libopusfile: Opus at 48 kHz, its pre-skip and output gain applied.
Result<std::unique_ptr<SourceDecoder>> OpenOpusDecoder(const QString& path);

/// The frames from first up to end (-1: the file's end) of decoder, which it owns: frames() says
/// that part's length.
std::unique_ptr<SourceDecoder> RangeOf(std::unique_ptr<SourceDecoder> decoder, int64_t first, int64_t end);

}  // namespace platform
