// FLAC output through libFLAC's stream encoder, its bytes handed to the run's output file.
#include "core/audio/audio_encoder.h"
#include "core/io/output_file.h"

#include <FLAC/stream_encoder.h>

#include <algorithm>
#include <vector>

namespace platform {

namespace {

struct EncoderDeleter {
    void operator()(FLAC__StreamEncoder* encoder) const { FLAC__stream_encoder_delete(encoder); }
};

class FlacEncoder : public AudioEncoder {
public:
    FlacEncoder(OutputFile& out, const PcmShape& shape) : m_out(out), m_shape(shape) {}

    Result<void> Start(int level)
    {
        m_encoder.reset(FLAC__stream_encoder_new());
        if (!m_encoder)
            return Result<void>::Failed(QStringLiteral("out of memory"));
        FLAC__StreamEncoder* e = m_encoder.get();
        FLAC__stream_encoder_set_channels(e, unsigned(m_shape.channels));
        FLAC__stream_encoder_set_bits_per_sample(e, unsigned(m_bits));
        FLAC__stream_encoder_set_sample_rate(e, unsigned(m_shape.rate));
        FLAC__stream_encoder_set_compression_level(e, unsigned(std::clamp(level, 0, 8)));
        // libFLAC computes the STREAMINFO MD5 of every stream it encodes.
        // Depths above 24 bits lie outside the streamable subset but are
        // still FLAC; the subset is kept wherever the source allows it.
        FLAC__stream_encoder_set_streamable_subset(e, m_bits <= 24);
        if (m_shape.frames > 0)
            FLAC__stream_encoder_set_total_samples_estimate(e, FLAC__uint64(m_shape.frames));
        const bool seekable = m_out.Seekable();
        const auto status = FLAC__stream_encoder_init_stream(e, &WriteBytes, seekable ? &Seek : nullptr,
                                                             seekable ? &Tell : nullptr, nullptr, this);
        if (status != FLAC__STREAM_ENCODER_INIT_STATUS_OK)
            return Result<void>::Failed(
                QStringLiteral("the FLAC encoder refuses %1 channels of %2 bits at %3 Hz (%4)")
                    .arg(m_shape.channels)
                    .arg(m_bits)
                    .arg(m_shape.rate)
                    .arg(QString::fromLatin1(FLAC__StreamEncoderInitStatusString[status])));
        return {};
    }

    void SetBits(int bits) { m_bits = bits; }

    SamplePrecision Precision() const override { return SamplePrecision::Int32; }
    int KeptBits() const override { return m_bits; }

    Result<void> Write(const int32_t* samples, int64_t frames) override
    {
        // The samples come at full 32-bit scale; FLAC takes them at the stream's own depth,
        // which for a source of that depth drops only zero bits.
        const size_t count = size_t(frames) * size_t(m_shape.channels);
        m_scaled.resize(count);
        const int shift = 32 - m_bits;
        for (size_t i = 0; i < count; ++i)
            m_scaled[i] = samples[i] >> shift;
        if (!FLAC__stream_encoder_process_interleaved(m_encoder.get(), m_scaled.data(), unsigned(frames)))
            return Failure();
        return {};
    }

    Result<void> Finish() override
    {
        if (!FLAC__stream_encoder_finish(m_encoder.get()))
            return Failure();
        return {};
    }

private:
    Result<void> Failure() const
    {
        if (!m_writeError.isEmpty())
            return Result<void>::Failed(m_writeError);
        const auto state = FLAC__stream_encoder_get_state(m_encoder.get());
        return Result<void>::Failed(QStringLiteral("the FLAC encoder failed (%1)")
                                        .arg(QString::fromLatin1(FLAC__StreamEncoderStateString[state])));
    }

    // libFLAC writes the stream in order, then goes back to its start to fill in STREAMINFO
    // (length, MD5) and the seek table.
    static FLAC__StreamEncoderWriteStatus WriteBytes(const FLAC__StreamEncoder*, const FLAC__byte buffer[],
                                                     size_t bytes, uint32_t, uint32_t, void* client)
    {
        auto* self = static_cast<FlacEncoder*>(client);
        const auto size = qint64(bytes);
        const qint64 inside = std::clamp<qint64>(self->m_end - self->m_position, 0, size);
        bool ok = inside == 0 || self->m_out.WriteAt(self->m_position, buffer, inside);
        ok = ok && (inside == size || self->m_out.Write(buffer + inside, size - inside));
        if (!ok) {
            self->m_writeError = self->m_out.ErrorText();
            return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
        }
        self->m_position += size;
        self->m_end = std::max(self->m_end, self->m_position);
        return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    }

    static FLAC__StreamEncoderSeekStatus Seek(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* client)
    {
        auto* self = static_cast<FlacEncoder*>(client);
        if (qint64(offset) > self->m_end)
            return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
        self->m_position = qint64(offset);
        return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
    }

    static FLAC__StreamEncoderTellStatus Tell(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* client)
    {
        *offset = FLAC__uint64(static_cast<FlacEncoder*>(client)->m_position);
        return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
    }

    OutputFile& m_out;
    PcmShape m_shape;
    int m_bits = 16;
    std::unique_ptr<FLAC__StreamEncoder, EncoderDeleter> m_encoder;
    std::vector<FLAC__int32> m_scaled;
    qint64 m_position = 0;  // where libFLAC writes next, from the start of the stream
    qint64 m_end = 0;       // how far the stream reaches
    QString m_writeError;
};

}  // namespace

Result<EncoderHandle> OpenFlacEncoder(OutputFile& out, const PcmShape& shape, int level)
{
    // A float or lossy source has no depth of its own: 24 bits hold all it can tell.
    const int bits = shape.bits >= 4 && shape.bits <= 32 ? shape.bits : 24;
    auto encoder = std::make_unique<FlacEncoder>(out, shape);
    encoder->SetBits(bits);
    if (auto started = encoder->Start(level); !started)
        return Result<EncoderHandle>::Failed(started.Reason());
    return EncoderHandle(std::move(encoder));
}

}  // namespace platform
