/*
 * Encodes PCM to MP3 through libmp3lame behind opaque handles. beInitStream sets up an encoder and
 * registers it in g_streams, the beEncodeChunk overloads feed it, and beDeinitStream flushes what
 * it still holds. beCloseStream then drops the stream or, where an info tag is due, keeps it
 * closed until the tag is written or the stream released. g_mutex guards the map but is not held
 * while encoding, so a stream must not be closed or released while another thread is encoding with
 * it.
 */
#include "lame_enc.h"

#include <QFile>

#include <lame/lame.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

namespace platform {

struct LameStream {
    struct Closer {
        void operator()(lame_global_flags* gfp) const { lame_close(gfp); }
    };
    std::unique_ptr<lame_global_flags, Closer> gfp;
    int channels = 2;
    uint32_t bufferSize = 0;
    // Set when no more audio is accepted but the encoder is still needed for its info tag.
    bool closed = false;
};

namespace {

// Every stream lives here from beInitStream until it is released, so a handle is checked
// before use and nothing leaks when a caller stops half-way.
std::mutex g_mutex;
std::map<HBE_STREAM, std::unique_ptr<LameStream>> g_streams;  // guarded by g_mutex
// The stream closed last with a tag due, for beWriteVBRHeader, which gets no handle. An earlier
// one stays in the map and can still be reached by its own handle.
HBE_STREAM g_lastTagPending = nullptr;                        // guarded by g_mutex

// Counted per channel; beInitStream reports it multiplied by the channel count.
constexpr uint32_t kFramesPerChunk = 1152;

// A closed stream is treated like an unknown one, so it cannot be encoded to. The lock ends with
// this call, and the pointer holds only until the stream is erased.
LameStream* Find(HBE_STREAM handle)
{
    std::lock_guard lock(g_mutex);
    const auto it = g_streams.find(handle);
    return it == g_streams.end() || it->second->closed ? nullptr : it->second.get();
}

void Release(HBE_STREAM handle)
{
    std::lock_guard lock(g_mutex);
    // Erasing the entry destroys the LameStream, which closes the encoder.
    g_streams.erase(handle);
    if (g_lastTagPending == handle)
        g_lastTagPending = nullptr;
}

MPEG_mode ModeOf(int32_t mode)
{
    switch (mode) {
    case 1: return JOINT_STEREO;
    case 2: return DUAL_CHANNEL;
    case 3: return MONO;
    default: return STEREO;
    }
}

bool Configure(lame_global_flags* gfp, const BE_CONFIG& c, int channels)
{
    lame_set_num_channels(gfp, channels);
    lame_set_in_samplerate(gfp, int(c.dwSampleRate));
    // At 0 the output rate is left for libmp3lame to choose.
    if (c.dwReSampleRate != 0)
        lame_set_out_samplerate(gfp, int(c.dwReSampleRate));
    lame_set_mode(gfp, ModeOf(c.nMode));
    // With VBR on, dwBitrate is the lower bound and dwMaxBitrate the upper one; otherwise
    // dwBitrate is the constant rate.
    if (c.bEnableVBR) {
        lame_set_VBR(gfp, vbr_default);
        lame_set_VBR_q(gfp, c.nVBRQuality);
        lame_set_VBR_min_bitrate_kbps(gfp, int(c.dwBitrate));
        lame_set_VBR_max_bitrate_kbps(gfp, int(c.dwMaxBitrate));
    } else {
        lame_set_VBR(gfp, vbr_off);
        lame_set_brate(gfp, int(c.dwBitrate));
    }
    lame_set_bWriteVbrTag(gfp, c.bWriteVBRHeader ? 1 : 0);
    lame_set_error_protection(gfp, c.bCRC ? 1 : 0);
    lame_set_copyright(gfp, c.bCopyright ? 1 : 0);
    lame_set_original(gfp, c.bOriginal ? 1 : 0);
    lame_set_extension(gfp, c.bPrivate ? 1 : 0);
    lame_set_disable_reservoir(gfp, c.bNoRes ? 1 : 0);
    lame_set_strict_ISO(gfp, c.bStrictIso ? 1 : 0);
    lame_set_emphasis(gfp, int(c.dwEmphasis));
    // 0 keeps libmp3lame's own quality setting; otherwise just the low byte is passed, so 0x0105
    // gives 5.
    if (c.nQuality != 0)
        lame_set_quality(gfp, c.nQuality & 0xFF);
    lame_set_write_id3tag_automatic(gfp, 0);  // tags are the tag editor's business
    // Settings take effect here, so all of them have to be made before this call; a negative
    // result means libmp3lame refused the combination.
    return lame_init_params(gfp) >= 0;
}

}  // namespace

BE_ERR beInitStream(const BE_CONFIG* config, uint32_t* samples, uint32_t* bufferSize, HBE_STREAM* stream,
                    int inputChannels)
{
    if (!config || !samples || !bufferSize || !stream)
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    if (config->dwConfig != BE_CONFIG_LAME)
        return BE_ERR_INVALID_FORMAT;
    // An explicit count wins over the mode, which allows stereo input for a mono stream; with 0,
    // mode 3 means one channel and other modes two.
    const int channels = inputChannels != 0 ? inputChannels : (config->nMode == 3 ? 1 : 2);
    if (channels < 1 || channels > 2)
        return BE_ERR_INVALID_FORMAT_PARAMETERS;

    auto s = std::make_unique<LameStream>();
    s->gfp.reset(lame_init());
    if (!s->gfp)
        return BE_ERR_NO_MORE_HANDLES;
    if (!Configure(s->gfp.get(), *config, channels))
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    s->channels = channels;
    // The worst case libmp3lame documents for one call: 1.25 × samples + 7200.
    s->bufferSize = kFramesPerChunk * 5 / 4 + 7200;

    *samples = kFramesPerChunk * uint32_t(channels);
    *bufferSize = s->bufferSize;
    *stream = s.get();
    std::lock_guard lock(g_mutex);
    // The encoder's address is both the handle and the map key. Moving s as an argument does not
    // empty it before s.get() is evaluated, as the move happens inside emplace.
    g_streams.emplace(s.get(), std::move(s));
    return BE_ERR_SUCCESSFUL;
}

namespace {

// The libmp3lame call for a sample type: interleaved for stereo, one channel for mono.
template <typename Sample>
int LameEncode(lame_global_flags* gfp, int channels, const Sample* pcm, int frames, uint8_t* out, int size)
{
    // Mono goes through the calls for separate channels, with the same samples given for both
    // sides. The const_cast is there because the interleaved 16-bit call takes a pointer to
    // non-const.
    const bool stereo = channels == 2;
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

// Checks a chunk and encodes it.
template <typename Sample>
BE_ERR EncodeChunk(HBE_STREAM handle, uint32_t sampleCount, const Sample* samples, uint8_t* output,
                   uint32_t* outputBytes)
{
    LameStream* s = Find(handle);
    if (!s)
        return BE_ERR_INVALID_HANDLE;
    // sampleCount covers all channels: for stereo 2304 is the most accepted, 2303 does not divide
    // evenly and 2306 would be 1153 frames. A null samples pointer is accepted with a count of 0.
    if (!output || !outputBytes || (sampleCount && !samples) || sampleCount % uint32_t(s->channels) != 0
        || sampleCount / uint32_t(s->channels) > kFramesPerChunk)
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    const int frames = int(sampleCount) / s->channels;
    // The size passed is 1152 × 5 / 4 + 7200 = 8640 bytes, as beInitStream reported it, so the
    // caller's buffer must be at least that large.
    const int n = LameEncode(s->gfp.get(), s->channels, samples, frames, output, int(s->bufferSize));
    // -1 is libmp3lame's code for an output buffer that is too small. A result of 0 is a success:
    // the encoder has taken the samples but has no frame ready yet.
    if (n < 0)
        return n == -1 ? BE_ERR_BUFFER_TOO_SMALL : BE_ERR_INVALID_FORMAT_PARAMETERS;
    *outputBytes = uint32_t(n);
    return BE_ERR_SUCCESSFUL;
}

}  // namespace

BE_ERR beEncodeChunk(HBE_STREAM handle, uint32_t sampleCount, const int16_t* samples, uint8_t* output,
                     uint32_t* outputBytes)
{
    return EncodeChunk(handle, sampleCount, samples, output, outputBytes);
}

BE_ERR beEncodeChunk(HBE_STREAM handle, uint32_t sampleCount, const int32_t* samples, uint8_t* output,
                     uint32_t* outputBytes)
{
    return EncodeChunk(handle, sampleCount, samples, output, outputBytes);
}

BE_ERR beEncodeChunk(HBE_STREAM handle, uint32_t sampleCount, const float* samples, uint8_t* output,
                     uint32_t* outputBytes)
{
    return EncodeChunk(handle, sampleCount, samples, output, outputBytes);
}

BE_ERR beDeinitStream(HBE_STREAM handle, uint8_t* output, uint32_t* outputBytes)
{
    LameStream* s = Find(handle);
    if (!s)
        return BE_ERR_INVALID_HANDLE;
    if (!output || !outputBytes)
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    // beCloseStream does not flush, so without this call the last samples, still held in the
    // encoder, are lost.
    const int n = lame_encode_flush(s->gfp.get(), output, int(s->bufferSize));
    if (n < 0)
        return BE_ERR_BUFFER_TOO_SMALL;
    *outputBytes = uint32_t(n);
    return BE_ERR_SUCCESSFUL;
}

BE_ERR beCloseStream(HBE_STREAM handle)
{
    std::lock_guard lock(g_mutex);
    const auto it = g_streams.find(handle);
    if (it == g_streams.end() || it->second->closed)
        return BE_ERR_INVALID_HANDLE;
    // The tag describes the finished stream and can be built only from the live encoder, so a
    // stream with a tag is marked closed instead of being erased.
    if (lame_get_bWriteVbrTag(it->second->gfp.get())) {
        it->second->closed = true;
        g_lastTagPending = handle;
    } else {
        g_streams.erase(it);
    }
    return BE_ERR_SUCCESSFUL;
}

// Works on open and closed streams alike, and does nothing for an unknown handle.
void beReleaseStream(HBE_STREAM handle)
{
    Release(handle);
}

size_t beStreamsInUse()
{
    std::lock_guard lock(g_mutex);
    // Closed streams still waiting for their tag are counted too.
    return g_streams.size();
}

BE_ERR beVersion(BE_VERSION* version)
{
    if (!version)
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    lame_version_t v{};
    get_lame_version_numerical(&v);
    std::memset(version, 0, sizeof *version);
    version->byDLLMajorVersion = 1;
    version->byDLLMinorVersion = 32;
    version->byMajorVersion = uint8_t(v.major);
    version->byMinorVersion = uint8_t(v.minor);
    version->byAlphaLevel = uint8_t(v.alpha);
    version->byBetaLevel = uint8_t(v.beta);
    // The structure was zeroed above, so copying at most one byte less than the field holds leaves
    // the text terminated.
    std::strncpy(version->zHomepage, get_lame_url(), sizeof version->zHomepage - 1);
    return BE_ERR_SUCCESSFUL;
}

BE_ERR beWriteInfoTag(HBE_STREAM handle, const QString& path, qint64 audioStart)
{
    std::vector<uint8_t> frame;
    {
        std::lock_guard lock(g_mutex);
        // Looked up directly because Find would hide a closed stream, which is the usual case
        // here.
        const auto it = g_streams.find(handle);
        if (it == g_streams.end())
            return BE_ERR_INVALID_HANDLE;
        lame_global_flags* gfp = it->second->gfp.get();
        if (lame_get_bWriteVbrTag(gfp)) {
            // With no buffer the call returns the size needed; the second call fills the buffer
            // and returns the bytes written. Both give 0 when there is no tag to write, which
            // leaves frame empty.
            frame.resize(lame_get_lametag_frame(gfp, nullptr, 0));
            frame.resize(lame_get_lametag_frame(gfp, frame.data(), frame.size()));
        }
    }
    // Release takes g_mutex itself, so it must wait until the block above has let go of it. The
    // stream is gone even if the file cannot be written, so the call cannot be repeated with this
    // handle.
    Release(handle);
    if (frame.empty())
        return BE_ERR_SUCCESSFUL;
    // The stream wrote no tags of its own, so its first frame, reserved for this tag, is where
    // the stream began.
    QFile file(path);
    // The tag overwrites bytes in place from audioStart on, and the rest of the file is kept.
    // ExistingOnly prevents a wrong path from creating a new file.
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly) || !file.seek(audioStart)
        || file.write(reinterpret_cast<const char*>(frame.data()), qint64(frame.size()))
               != qint64(frame.size()))
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    return BE_ERR_SUCCESSFUL;
}

BE_ERR beWriteVBRHeader(const QString& path)
{
    HBE_STREAM pending;
    {
        // The handle is copied out and the lock dropped first, because beWriteInfoTag locks the
        // same mutex.
        std::lock_guard lock(g_mutex);
        pending = g_lastTagPending;
    }
    return pending ? beWriteInfoTag(pending, path) : BE_ERR_INVALID_HANDLE;
}

}  // namespace platform
