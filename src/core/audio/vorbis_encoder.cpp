// Ogg Vorbis output through libvorbisenc and libogg, its pages handed to the run's output file.
#include "core/audio/audio_encoder.h"
#include "core/io/output_file.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <random>

namespace platform {

namespace {

// Samples pass through libvorbis's analysis buffer, then become blocks, packets and Ogg pages,
// which go to m_out. Start must succeed before Write, and Finish comes last, as it marks the end
// of the stream.
class VorbisEncoder : public AudioEncoder {
public:
    VorbisEncoder(OutputFile& out, const PcmShape& shape) : m_out(out), m_shape(shape)
    {
        // Set up here rather than in Start, so that the destructor can clear both without a flag.
        vorbis_info_init(&m_info);
        vorbis_comment_init(&m_comment);  // the tags are written after the audio (see the run)
    }

    // Each part of libvorbis's state is cleared only once it was set up.
    ~VorbisEncoder() override
    {
        if (m_streamReady)
            ogg_stream_clear(&m_stream);
        if (m_blockReady)
            vorbis_block_clear(&m_block);
        // The block refers to the DSP state, and that to m_info, so they are cleared in the
        // reverse order of their setup.
        if (m_dspReady)
            vorbis_dsp_clear(&m_dsp);
        vorbis_comment_clear(&m_comment);
        vorbis_info_clear(&m_info);
    }

    Result<void> Start(int quality)
    {
        // Maps the 0 to 10 scale onto libvorbis's 0.0 to 1.0: 5 gives 0.5, -1 gives -0.1, and 12
        // is clamped to 1.0.
        const float q = float(std::clamp(quality, -1, 10)) / 10.0f;
        if (vorbis_encode_init_vbr(&m_info, m_shape.channels, m_shape.rate, q) != 0)
            return Result<void>::Failed(QStringLiteral("the Vorbis encoder refuses %1 channels at %2 Hz")
                                            .arg(m_shape.channels)
                                            .arg(m_shape.rate));
        // Each step runs only if the one before succeeded, and its flag tells the destructor what
        // there is to clear.
        m_dspReady = vorbis_analysis_init(&m_dsp, &m_info) == 0;
        m_blockReady = m_dspReady && vorbis_block_init(&m_dsp, &m_block) == 0;
        std::random_device random;
        // The stream's serial number is random, to tell it from others it may be chained with; the
        // mask keeps it from being negative.
        m_streamReady = m_blockReady && ogg_stream_init(&m_stream, int(random() & 0x7fffffff)) == 0;
        if (!m_streamReady)
            return Result<void>::Failed(QStringLiteral("the Vorbis encoder cannot start"));
        ogg_packet identification, comments, codebooks;
        vorbis_analysis_headerout(&m_dsp, &m_comment, &identification, &comments, &codebooks);
        // Vorbis requires the three headers in this order, ahead of any audio packet.
        ogg_stream_packetin(&m_stream, &identification);
        ogg_stream_packetin(&m_stream, &comments);
        ogg_stream_packetin(&m_stream, &codebooks);
        // The headers end their own page, as the format asks, so that the audio starts on a new one.
        ogg_page page;
        while (ogg_stream_flush(&m_stream, &page) != 0)
            if (!WritePage(page))
                return Failure();
        return {};
    }

    SamplePrecision Precision() const override { return SamplePrecision::Float; }

    Result<void> Write(const float* samples, int64_t frames) override
    {
        constexpr int64_t kChunk = 4096;
        // With no frames the loop is skipped, which matters: telling libvorbis that 0 samples were
        // written would end the stream. 10000 frames go in as 4096, 4096 and 1808.
        while (frames > 0) {
            const int n = int(std::min(frames, kChunk));
            // libvorbis wants one array per channel, so the interleaved input is split: in stereo,
            // frame 3 of channel 1 is samples[7]. The pointers are fetched anew for each chunk,
            // since the library may move its buffer.
            float** buffer = vorbis_analysis_buffer(&m_dsp, n);
            for (int c = 0; c < m_shape.channels; ++c)
                for (int i = 0; i < n; ++i)
                    buffer[c][i] = samples[int64_t(i) * m_shape.channels + c];
            vorbis_analysis_wrote(&m_dsp, n);
            if (!Drain())
                return Failure();
            samples += int64_t(n) * m_shape.channels;
            frames -= n;
        }
        return {};
    }

    Result<void> Finish() override
    {
        // The end of the input: libvorbis gives the last page the granule position of the
        // last sample, so that decoders stop exactly there.
        vorbis_analysis_wrote(&m_dsp, 0);
        // The last packet carries the end-of-stream mark, on which ogg_stream_pageout releases
        // even a partly filled page, so no flush is needed.
        if (!Drain())
            return Failure();
        return {};
    }

private:
    bool Drain()
    {
        while (vorbis_analysis_blockout(&m_dsp, &m_block) == 1) {
            // No packet is taken here, because the bitrate manager hands them out below.
            vorbis_analysis(&m_block, nullptr);
            vorbis_bitrate_addblock(&m_block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&m_dsp, &packet) == 1) {
                ogg_stream_packetin(&m_stream, &packet);
                ogg_page page;
                // Gives a page only once enough data has gathered; the remainder waits in m_stream
                // for later packets.
                while (ogg_stream_pageout(&m_stream, &page) != 0)
                    if (!WritePage(page))
                        return false;
            }
        }
        return true;
    }

    bool WritePage(const ogg_page& page)
    {
        // The body is not tried once the header fails, and Failure then takes its reason from
        // m_out.
        return m_out.Write(page.header, page.header_len) && m_out.Write(page.body, page.body_len);
    }

    Result<void> Failure() const { return Result<void>::Failed(m_out.ErrorText()); }

    // Not owned: it must outlive the encoder.
    OutputFile& m_out;
    PcmShape m_shape;
    vorbis_info m_info{};
    vorbis_comment m_comment{};
    vorbis_dsp_state m_dsp{};
    vorbis_block m_block{};
    ogg_stream_state m_stream{};
    bool m_dspReady = false;
    bool m_blockReady = false;
    bool m_streamReady = false;
};

}  // namespace

Result<EncoderHandle> OpenVorbisEncoder(OutputFile& out, const PcmShape& shape, int quality)
{
    auto encoder = std::make_unique<VorbisEncoder>(out, shape);
    if (auto started = encoder->Start(quality); !started)
        return Result<EncoderHandle>::Failed(started.Reason());
    return EncoderHandle(std::move(encoder));
}

}  // namespace platform
