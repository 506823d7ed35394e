// Opus output through libopusenc, its Ogg pages handed to the run's output file.
#include "core/audio/audio_encoder.h"
#include "core/io/output_file.h"

#include <opusenc.h>

#include <algorithm>
#include <climits>

namespace platform {

namespace {

struct CommentsDeleter {
    void operator()(OggOpusComments* comments) const { ope_comments_destroy(comments); }
};
struct EncoderDeleter {
    void operator()(OggOpusEnc* encoder) const { ope_encoder_destroy(encoder); }
};

QString OpusError(int code)
{
    return QStringLiteral("the Opus encoder failed (%1)").arg(QString::fromUtf8(ope_strerror(code)));
}

// Write and Finish use m_encoder unchecked, so Start must have succeeded first; OpenOpusEncoder
// hands out only started encoders. The encoded pages come back through WriteBytes while a
// libopusenc call is running.
class OpusEncoder : public AudioEncoder {
public:
    OpusEncoder(OutputFile& out, const PcmShape& shape) : m_out(out), m_shape(shape) {}

    Result<void> Start(int kbitRate)
    {
        // The tags are written after the audio, with the measured gain (see the run).
        m_comments.reset(ope_comments_create());
        if (!m_comments)
            return Result<void>::Failed(QStringLiteral("out of memory"));
        const OpusEncCallbacks callbacks{&WriteBytes, &CloseStream};
        int error = OPE_OK;
        // libopusenc resamples any other rate to the 48 kHz Opus runs at, and sets the pre-skip
        // and the last page's position so that a decoder gives back exactly the source's length.
        const int family = m_shape.channels <= 2                                ? 0
                           : m_shape.layout == VorbisLayout(m_shape.channels) ? 1
                                                                              : 255;
        // One or two channels take mapping family 0; more take 1 if they are in Vorbis order, else
        // 255, which names no speaker positions. The callbacks get this object's address, so it
        // must not move while the encoder lives.
        m_encoder.reset(ope_encoder_create_callbacks(&callbacks, this, m_comments.get(), m_shape.rate,
                                                     m_shape.channels, family, &error));
        if (!m_encoder)
            return Result<void>::Failed(OpusError(error));
        // The option takes bits per second: 128 becomes 128000, while 600 is held to 512000 and 0
        // raised to 6000.
        if (const int set = ope_encoder_ctl(m_encoder.get(), OPUS_SET_BITRATE(std::clamp(kbitRate, 6, 512) * 1000));
            set != OPE_OK)
            return Result<void>::Failed(OpusError(set));
        if (const int set = ope_encoder_ctl(m_encoder.get(), OPUS_SET_VBR(1)); set != OPE_OK)
            return Result<void>::Failed(OpusError(set));
        return {};
    }

    SamplePrecision Precision() const override { return SamplePrecision::Float; }

    Result<void> Write(const float* samples, int64_t frames) override
    {
        while (frames > 0) {
            // The library takes an int count, so a long buffer goes in pieces. A sixteenth of
            // INT_MAX keeps frames times channels within an int for up to 16 channels.
            const int n = int(std::min<int64_t>(frames, INT_MAX / 16));
            if (const int done = ope_encoder_write_float(m_encoder.get(), samples, n); done != OPE_OK)
                return Failure(done);
            samples += int64_t(n) * m_shape.channels;
            frames -= n;
        }
        return {};
    }

    Result<void> Finish() override
    {
        // Draining encodes what is still buffered and writes the last pages through WriteBytes, so
        // the output file must still be open, and no Write may follow.
        if (const int done = ope_encoder_drain(m_encoder.get()); done != OPE_OK)
            return Failure(done);
        return {};
    }

private:
    // Prefers the output file's own reason, since libopusenc's code can say only that a callback
    // failed.
    Result<void> Failure(int code) const
    {
        return Result<void>::Failed(m_writeError.isEmpty() ? OpusError(code) : m_writeError);
    }

    // A non-zero return makes the running libopusenc call fail; its caller then reports the text
    // kept here through Failure.
    static int WriteBytes(void* user, const unsigned char* bytes, opus_int32 size)
    {
        auto* self = static_cast<OpusEncoder*>(user);
        if (self->m_out.Write(bytes, size))
            return 0;
        self->m_writeError = self->m_out.ErrorText();
        return 1;
    }
    static int CloseStream(void*) { return 0; }  // the run closes its output file

    // Not owned: it must outlive the encoder, which writes to it from the callback.
    OutputFile& m_out;
    PcmShape m_shape;
    std::unique_ptr<OggOpusComments, CommentsDeleter> m_comments;
    std::unique_ptr<OggOpusEnc, EncoderDeleter> m_encoder;
    QString m_writeError;
};

}  // namespace

Result<EncoderHandle> OpenOpusEncoder(OutputFile& out, const PcmShape& shape, int kbitRate)
{
    auto encoder = std::make_unique<OpusEncoder>(out, shape);
    if (auto started = encoder->Start(kbitRate); !started)
        return Result<EncoderHandle>::Failed(started.Reason());
    return EncoderHandle(std::move(encoder));
}

}  // namespace platform
