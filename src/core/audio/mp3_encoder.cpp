/*
 * Turns chunks of PCM into MP3 bytes with libmp3lame. Open checks the channel count, makes the
 * library's handle and applies the setup; the Encode overloads then share one template that picks
 * the library call for the sample type, and Finish flushes what is left. Encode and Finish write
 * into one output buffer in the state, so a result is good only until the next of these calls. The
 * finished flag fixes the order: no samples after Finish, no second Finish, and an empty InfoTag
 * before it.
 */
#include "core/audio/mp3_encoder.h"

#include <lame/lame.h>

#include <atomic>
#include <type_traits>
#include <vector>

namespace platform {

namespace {

// Goes up once a handle exists and down in Closer, so an Open that fails in Configure leaves it
// balanced. Atomic, so encoders on different threads can change it.
std::atomic<size_t> g_alive{0};

MPEG_mode LameMode(ChannelMode mode)
{
    // A number outside the enum matches no case and comes out as plain stereo.
    switch (mode) {
    case ChannelMode::JointStereo: return JOINT_STEREO;
    case ChannelMode::DualChannel: return DUAL_CHANNEL;
    case ChannelMode::Mono: return MONO;
    case ChannelMode::Stereo: break;
    }
    return STEREO;
}

bool Configure(lame_global_flags* gfp, const Mp3EncoderSetup& s)
{
    lame_set_num_channels(gfp, s.channels);
    lame_set_in_samplerate(gfp, s.inputRate);
    if (s.outputRate != 0)
        lame_set_out_samplerate(gfp, s.outputRate);
    lame_set_mode(gfp, LameMode(s.mode));
    // bitRate changes its meaning here: the fixed rate without vbr, the floor with it. The
    // defaults with vbr switched on thus ask for 128 to 320 kbit/s, and a 0 leaves that bound to
    // the library.
    if (s.vbr) {
        lame_set_VBR(gfp, vbr_default);
        lame_set_VBR_q(gfp, s.vbrQuality);
        if (s.bitRate > 0)
            lame_set_VBR_min_bitrate_kbps(gfp, s.bitRate);
        if (s.maxBitRate > 0)
            lame_set_VBR_max_bitrate_kbps(gfp, s.maxBitRate);
    } else {
        lame_set_VBR(gfp, vbr_off);
        lame_set_brate(gfp, s.bitRate);
    }
    lame_set_bWriteVbrTag(gfp, s.infoTag ? 1 : 0);
    lame_set_error_protection(gfp, s.crc ? 1 : 0);
    lame_set_copyright(gfp, s.copyright ? 1 : 0);
    lame_set_original(gfp, s.original ? 1 : 0);
    lame_set_extension(gfp, s.privateBit ? 1 : 0);
    lame_set_disable_reservoir(gfp, s.reservoir ? 0 : 1);
    // Everything else keeps the library's defaults, as the lame command does: forcing its
    // strict-ISO switch off, as this code once did, gave other VBR frames than lame's.
    lame_set_write_id3tag_automatic(gfp, 0);  // tags are written by our own code
    // Must come after all the setters: here the library checks the settings and sets itself up
    // from them, and a negative result is a refusal.
    return lame_init_params(gfp) >= 0;
}

// The libmp3lame call for a sample type: interleaved for stereo, one channel for mono.
template <typename Sample>
int LameEncode(lame_global_flags* gfp, int channels, const Sample* pcm, int frames, uint8_t* out, int size)
{
    const bool stereo = channels == 2;
    // Mono passes its one channel as both left and right, as the planar calls want two pointers.
    // The cast is there because the 16-bit interleaved call takes a non-const pointer.
    if constexpr (std::is_same_v<Sample, int16_t>)
        return stereo ? lame_encode_buffer_interleaved(gfp, const_cast<short*>(pcm), frames, out, size)
                      : lame_encode_buffer(gfp, pcm, pcm, frames, out, size);
    else if constexpr (std::is_same_v<Sample, int32_t>)
        return stereo ? lame_encode_buffer_interleaved_int(gfp, pcm, frames, out, size)
                      : lame_encode_buffer_int(gfp, pcm, pcm, frames, out, size);
    else
        return stereo ? lame_encode_buffer_interleaved_ieee_float(gfp, pcm, frames, out, size)
                      : lame_encode_buffer_ieee_float(gfp, pcm, pcm, frames, out, size);
}

// The worst case libmp3lame documents for one call: 1.25 × frames + 7200 bytes.
size_t OutputBytesFor(int64_t frames)
{
    // A chunk of 1152 frames gives 1152 * 5 / 4 + 7200 = 8640 bytes.
    return size_t(frames) * 5 / 4 + 7200;
}

}  // namespace

struct Mp3Encoder::State {
    struct Closer {
        void operator()(lame_global_flags* gfp) const
        {
            lame_close(gfp);
            --g_alive;
        }
    };
    std::unique_ptr<lame_global_flags, Closer> gfp;
    int channels = 2;
    bool finished = false;
    std::vector<uint8_t> output;
};

Result<Mp3Encoder> Mp3Encoder::Open(const Mp3EncoderSetup& setup)
{
    if (setup.channels < 1 || setup.channels > 2)
        return Result<Mp3Encoder>::Failed(
            QStringLiteral("the encoder takes one or two channels, not %1").arg(setup.channels));
    auto state = std::make_unique<State>();
    lame_global_flags* gfp = lame_init();
    if (!gfp)
        return Result<Mp3Encoder>::Failed(QStringLiteral("the encoder could not get its memory"));
    ++g_alive;
    state->gfp.reset(gfp);
    if (!Configure(gfp, setup))
        return Result<Mp3Encoder>::Failed(QStringLiteral("the encoder refused its settings"));
    state->channels = setup.channels;
    state->output.resize(OutputBytesFor(kChunkFrames));
    return Mp3Encoder(std::move(state));
}

Mp3Encoder::Mp3Encoder(std::unique_ptr<State> state) : m_state(std::move(state)) {}
Mp3Encoder::Mp3Encoder(Mp3Encoder&&) noexcept = default;
Mp3Encoder& Mp3Encoder::operator=(Mp3Encoder&&) noexcept = default;
Mp3Encoder::~Mp3Encoder() = default;

int Mp3Encoder::Channels() const
{
    return m_state->channels;
}

template <typename Sample>
Result<std::span<const uint8_t>> Mp3Encoder::EncodeSamples(const Sample* samples, int64_t frames)
{
    using Bytes = Result<std::span<const uint8_t>>;
    State& s = *m_state;
    if (s.finished)
        return Bytes::Failed(QStringLiteral("the encoder was given samples after its end"));
    // The cap of 16777216 frames keeps both int casts below in range: the buffer for it is
    // 20978720 bytes. A null pointer passes only with 0 frames.
    if (frames < 0 || frames > (int64_t(1) << 24) || (frames > 0 && !samples))
        return Bytes::Failed(QStringLiteral("the encoder was given a chunk it cannot take"));
    // Only grows, so it stays at least the size Open gave it, which Finish counts on for its
    // flush.
    if (s.output.size() < OutputBytesFor(frames))
        s.output.resize(OutputBytesFor(frames));
    const int n =
        LameEncode(s.gfp.get(), s.channels, samples, int(frames), s.output.data(), int(s.output.size()));
    if (n < 0)
        return Bytes::Failed(QStringLiteral("the encoder failed"));
    return std::span<const uint8_t>(s.output.data(), size_t(n));
}

Result<std::span<const uint8_t>> Mp3Encoder::Encode(const int16_t* samples, int64_t frames)
{
    return EncodeSamples(samples, frames);
}

Result<std::span<const uint8_t>> Mp3Encoder::Encode(const int32_t* samples, int64_t frames)
{
    return EncodeSamples(samples, frames);
}

Result<std::span<const uint8_t>> Mp3Encoder::Encode(const float* samples, int64_t frames)
{
    return EncodeSamples(samples, frames);
}

Result<std::span<const uint8_t>> Mp3Encoder::Finish()
{
    using Bytes = Result<std::span<const uint8_t>>;
    State& s = *m_state;
    if (s.finished)
        return Bytes::Failed(QStringLiteral("the encoder was finished twice"));
    // Set before the flush, so a flush that fails cannot be tried again either.
    s.finished = true;
    const int n = lame_encode_flush(s.gfp.get(), s.output.data(), int(s.output.size()));
    if (n < 0)
        return Bytes::Failed(QStringLiteral("the encoder failed to finish"));
    return std::span<const uint8_t>(s.output.data(), size_t(n));
}

QByteArray Mp3Encoder::InfoTag() const
{
    lame_global_flags* gfp = m_state->gfp.get();
    if (!m_state->finished || !lame_get_bWriteVbrTag(gfp))
        return {};
    // The first call, with no buffer, only asks for the frame's size; the second fills the array,
    // and its return value sets the final length.
    QByteArray frame(qsizetype(lame_get_lametag_frame(gfp, nullptr, 0)), '\0');
    frame.resize(qsizetype(
        lame_get_lametag_frame(gfp, reinterpret_cast<unsigned char*>(frame.data()), size_t(frame.size()))));
    return frame;
}

int Mp3Encoder::Delay() const
{
    return lame_get_encoder_delay(m_state->gfp.get());
}

size_t Mp3Encoder::Alive()
{
    return g_alive.load();
}

}  // namespace platform
