#pragma once

#include "core/base/result.h"
#include "core/audio/source_decoder.h"

#include <cstdint>
#include <memory>

namespace platform {

class OutputFile;

/// The audio handed to an encoder: interleaved frames of this shape.
struct PcmShape {
    int rate = 44100;
    int channels = 2;
    int bits = 16;        // the source's bits per sample; 0 for a float or lossy source
    int64_t frames = 0;   // the frames the source says it holds; 0 when it does not say
    ChannelLayout layout = {};  // where the channels belong, in the order they come; empty: not known
};

/// One output stream being encoded into an output file. Samples come as 16-bit integers, 32-bit
/// integers at full scale or floats within ±1, whichever Precision() asks for; Finish writes
/// what is left and mends what the format keeps at its start. Nothing is encoded after Finish.
class AudioEncoder {
public:
    virtual ~AudioEncoder() = default;
    /// Int32 for the lossless formats, Float for Opus and Vorbis; an MP3 takes the source's own.
    virtual SamplePrecision Precision() const = 0;
    virtual Result<void> Write(const int16_t* samples, int64_t frames);
    virtual Result<void> Write(const int32_t* samples, int64_t frames);
    virtual Result<void> Write(const float* samples, int64_t frames);
    virtual Result<void> Finish() = 0;
    /// What a lossless format keeps of the samples handed over: of a 32-bit integer, its highest
    /// this many bits (the rest dropped, rounding down); 32 where it keeps them as they come
    /// (floats). 0 for a lossy format, whose decoded samples are others.
    virtual int KeptBits() const { return 0; }
};

using EncoderHandle = std::unique_ptr<AudioEncoder>;

/// FLAC through libFLAC: bit-exact at the source's depth (24 bits for a float source), the
/// STREAMINFO MD5 set, compression level 0 (fastest) to 8 (smallest).
Result<EncoderHandle> OpenFlacEncoder(OutputFile& out, const PcmShape& shape, int level);
/// Opus through libopusenc at 48 kHz (other rates resampled by it), VBR at kbitRate, the
/// pre-skip and the last page's position set so that the decoded length is the source's. More
/// than two channels in Vorbis' order go in as surround (mapping family 1), others as discrete
/// channels (family 255).
Result<EncoderHandle> OpenOpusEncoder(OutputFile& out, const PcmShape& shape, int kbitRate);
/// Ogg Vorbis through libvorbisenc at a quality of -1 to 10, the last granule position exact.
Result<EncoderHandle> OpenVorbisEncoder(OutputFile& out, const PcmShape& shape, int quality);
/// A WAV file of the source's depth: 16, 24 or 32-bit integers, 32-bit floats for a float
/// source; more than two channels with the channel mask of their layout (0 when it is not
/// known); the sizes filled in by Finish (a pipe is given the stated length's).
Result<EncoderHandle> OpenWavEncoder(OutputFile& out, const PcmShape& shape);

}  // namespace platform
