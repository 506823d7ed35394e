#pragma once

#include "core/base/result.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace platform {

/// How an MP3 codes its channels, by the number the settings store keeps.
enum class ChannelMode : int32_t { Stereo = 0, JointStereo = 1, DualChannel = 2, Mono = 3 };

/// Everything one encode is set up with.
struct Mp3EncoderSetup {
    int inputRate = 44100;  // Hz of the samples handed over
    int outputRate = 0;     // Hz of the MP3; 0: the encoder keeps the input's
    int channels = 2;       // of the samples handed over: 1, or 2 interleaved
    ChannelMode mode = ChannelMode::JointStereo;
    bool vbr = false;
    int vbrQuality = 0;    // 0 best .. 9 lowest
    int bitRate = 128;     // kbit/s; with vbr the lowest, 0 for the lowest the output rate has
    int maxBitRate = 320;  // kbit/s, with vbr; 0 for the highest the output rate has
    bool crc = false;
    bool copyright = false;
    bool original = false;
    bool privateBit = false;
    /// Frames lend each other unused bits; off, every frame stands alone (worse sound).
    bool reservoir = true;
    /// The first frame is kept for the Info/LAME tag (delay, padding, length) that InfoTag gives.
    bool infoTag = true;
};

/// One MP3 stream being encoded with libmp3lame. Move-only; the library's state goes with it.
class Mp3Encoder {
public:
    /// The frames one Encode call is best given (one MPEG-1 frame's worth).
    static constexpr int64_t kChunkFrames = 1152;

    /// A new stream, or why the encoder refuses the setup.
    static Result<Mp3Encoder> Open(const Mp3EncoderSetup& setup);

    Mp3Encoder(Mp3Encoder&&) noexcept;
    Mp3Encoder& operator=(Mp3Encoder&&) noexcept;
    ~Mp3Encoder();

    int Channels() const;
    /// Encodes frames of samples (interleaved when there are two channels): 16-bit, 32-bit at
    /// full scale (sources of more than 16 bits keep them), or float within ±1. The MP3 bytes
    /// produced stay valid until the next call.
    Result<std::span<const uint8_t>> Encode(const int16_t* samples, int64_t frames);
    Result<std::span<const uint8_t>> Encode(const int32_t* samples, int64_t frames);
    Result<std::span<const uint8_t>> Encode(const float* samples, int64_t frames);
    /// The last MP3 bytes; nothing may be encoded after them.
    Result<std::span<const uint8_t>> Finish();
    /// The Info/LAME frame that goes over the stream's first frame once Finish is done; empty
    /// when the setup asked for none.
    QByteArray InfoTag() const;
    /// The samples the encoder puts in front of the audio, as the Info/LAME frame states them.
    int Delay() const;

    /// How many encoders hold the library's memory now; for leak checks.
    static size_t Alive();

private:
    struct State;
    explicit Mp3Encoder(std::unique_ptr<State> state);
    template <typename Sample>
    Result<std::span<const uint8_t>> EncodeSamples(const Sample* samples, int64_t frames);

    std::unique_ptr<State> m_state;
};

}  // namespace platform
