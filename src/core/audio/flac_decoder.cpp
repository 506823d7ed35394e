// FLAC sources through libFLAC: every depth from 4 to 32 bits, every rate, a length that is not
// stated, and the STREAMINFO MD5 checked once the whole stream has been decoded.
#include "core/audio/flac_support.h"
#include "core/audio/source_decoder.h"

#include <QFile>

#include <cstring>

namespace platform {

namespace {

class FlacDecoder : public SourceDecoder {
public:
    Result<void> Open(const QString& path, bool ogg)
    {
        m_decoder.reset(FLAC__stream_decoder_new());
        if (!m_decoder)
            return Result<void>::Failed(QStringLiteral("out of memory"));
        m_name = QFile::encodeName(path);
        m_ogg = ogg;
        if (!Start())
            return Result<void>::Failed(m_error);
        m_facts.kind = ogg ? QStringLiteral("Ogg") : QStringLiteral("FLAC");
        m_facts.formatName = QStringLiteral("%1 bit FLAC").arg(m_facts.bits);
        // Up to 16 bits every sample is exact in 16; more go to the encoder in 32.
        m_facts.precision = m_facts.bits <= 16 ? SamplePrecision::Int16 : SamplePrecision::Int32;
        if (m_facts.layout.empty())
            m_facts.layout = FlacLayout(m_facts.channels);
        return Result<void>::Done();
    }

    int64_t Read(int32_t* buffer, int64_t frames) override
    {
        const size_t channels = size_t(m_facts.channels);
        int64_t done = 0;
        while (done < frames) {
            if (m_next == m_pending.size()) {
                const int more = Refill();
                if (more < 0)
                    return done > 0 ? done : -1;  // the error again on the next call
                if (more == 0)
                    break;
            }
            const size_t take = std::min(size_t(frames - done) * channels, m_pending.size() - m_next);
            std::memcpy(buffer + done * int64_t(channels), m_pending.data() + m_next, take * sizeof(int32_t));
            m_next += take;
            done += int64_t(take / channels);
        }
        return done;
    }

    int64_t Read(float* buffer, int64_t frames) override
    {
        m_scratch.resize(size_t(frames * m_facts.channels));
        const int64_t n = Read(m_scratch.data(), frames);
        for (int64_t i = 0; i < n * m_facts.channels; ++i)
            buffer[i] = float(double(m_scratch[size_t(i)]) * (1.0 / 2147483648.0));
        return n;
    }

    // From the start again, with a fresh MD5 check.
    bool Rewind() override
    {
        FLAC__stream_decoder_finish(m_decoder.get());
        return Start();
    }

    // libFLAC finds the frame and hands over its samples from the one asked for on. The MD5 is
    // then not checked (only a decode from the start can be), each frame's CRC still is.
    bool Seek(int64_t frame) override
    {
        if (frame == 0)
            return Rewind();
        if (m_failed || frame < 0 || (m_facts.frames >= 0 && frame >= m_facts.frames))
            return false;
        m_pending.clear();
        m_next = 0;
        m_ended = false;
        if (!FLAC__stream_decoder_seek_absolute(m_decoder.get(), FLAC__uint64(frame)) || m_failed) {
            // The decoder must be started again before it decodes anything after a failed seek.
            FLAC__stream_decoder_finish(m_decoder.get());
            Start();
            return false;
        }
        m_decoded = uint64_t(frame) + m_pending.size() / size_t(m_facts.channels);
        return true;
    }

private:
    bool Start()
    {
        m_pending.clear();
        m_next = 0;
        m_decoded = 0;
        m_failed = false;
        m_ended = false;
        m_error.clear();
        m_sawStreamInfo = false;
        FLAC__stream_decoder_set_md5_checking(m_decoder.get(), true);
        FLAC__stream_decoder_set_metadata_respond(m_decoder.get(), FLAC__METADATA_TYPE_VORBIS_COMMENT);
        const auto init = m_ogg ? FLAC__stream_decoder_init_ogg_file : FLAC__stream_decoder_init_file;
        const FLAC__StreamDecoderInitStatus status = init(m_decoder.get(), m_name.constData(), &FlacDecoder::OnWrite,
                                                          &FlacDecoder::OnMetadata, &FlacDecoder::OnError, this);
        if (status != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
            m_error = FlacInitText(status);
            return false;
        }
        if (!FLAC__stream_decoder_process_until_end_of_metadata(m_decoder.get()) || m_failed) {
            if (m_error.isEmpty())
                m_error = QStringLiteral("its metadata cannot be read");
            return false;
        }
        if (!m_sawStreamInfo) {
            m_error = QStringLiteral("its STREAMINFO block is missing");
            return false;
        }
        return true;
    }

    // Decodes the next frame into m_pending: 1 when it did, 0 at the end, -1 on an error.
    int Refill()
    {
        m_pending.clear();
        m_next = 0;
        if (m_failed)
            return -1;
        if (m_ended)
            return 0;
        while (m_pending.empty()) {
            if (FLAC__stream_decoder_get_state(m_decoder.get()) == FLAC__STREAM_DECODER_END_OF_STREAM)
                return Finish();
            if (!FLAC__stream_decoder_process_single(m_decoder.get()) && !m_failed) {
                m_failed = true;
                m_error = QStringLiteral("it cannot be read to its end");
            }
            if (m_failed)
                return -1;
        }
        return 1;
    }

    // The end of the stream: the MD5 decides, where the file states one and all of its stated
    // length was decoded (a stream cut short cannot match it, and says so by its length).
    int Finish()
    {
        m_ended = true;
        const bool whole = m_facts.frames < 0 || m_decoded >= uint64_t(m_facts.frames);
        if (!FLAC__stream_decoder_finish(m_decoder.get()) && whole) {
            m_failed = true;
            m_error = QStringLiteral("its decoded audio does not match the MD5 checksum in its STREAMINFO block");
            return -1;
        }
        return 0;
    }

    static FLAC__StreamDecoderWriteStatus OnWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                  const FLAC__int32* const buffer[], void* data)
    {
        auto* self = static_cast<FlacDecoder*>(data);
        const unsigned channels = frame->header.channels;
        const unsigned bits = frame->header.bits_per_sample;
        // The stream is what STREAMINFO says throughout, or it is refused, as the FLAC tools
        // refuse it: read at the first frame's format, the rest would be played at the wrong
        // speed or scale, or (at another depth) come out several times too long.
        if (const QString change = self->FormatChange(frame->header); !change.isEmpty()) {
            self->m_failed = true;
            self->m_error = QStringLiteral("%1 within the stream, at %2; it is not converted")
                                .arg(change, FlacPositionText(self->m_decoded, unsigned(self->m_facts.rate)));
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }
        const unsigned shift = 32 - bits;  // to full 32-bit scale
        const unsigned blocksize = frame->header.blocksize;
        self->m_pending.resize(size_t(blocksize) * channels);
        int32_t* out = self->m_pending.data();
        for (unsigned i = 0; i < blocksize; ++i)
            for (unsigned c = 0; c < channels; ++c)
                *out++ = int32_t(uint32_t(buffer[c][i]) << shift);
        self->m_decoded += blocksize;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    // How a frame's format differs from STREAMINFO's ("its sample rate changes from 44100 Hz to
    // 22050 Hz"); empty when it does not.
    QString FormatChange(const FLAC__FrameHeader& header) const
    {
        if (int(header.channels) != m_facts.channels)
            return QStringLiteral("its channels change from %1 to %2").arg(m_facts.channels).arg(header.channels);
        if (int(header.sample_rate) != m_facts.rate)
            return QStringLiteral("its sample rate changes from %1 Hz to %2 Hz").arg(m_facts.rate).arg(header.sample_rate);
        if (int(header.bits_per_sample) != m_facts.bits || header.bits_per_sample < 1 || header.bits_per_sample > 32)
            return QStringLiteral("its bit depth changes from %1 to %2 bits").arg(m_facts.bits).arg(header.bits_per_sample);
        return {};
    }

    static void OnMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* data)
    {
        auto* self = static_cast<FlacDecoder*>(data);
        if (block->type == FLAC__METADATA_TYPE_STREAMINFO) {
            const FLAC__StreamMetadata_StreamInfo& info = block->data.stream_info;
            self->m_sawStreamInfo = true;
            self->m_facts.rate = int(info.sample_rate);
            self->m_facts.channels = int(info.channels);
            self->m_facts.bits = int(info.bits_per_sample);
            self->m_facts.frames = info.total_samples > 0 ? int64_t(info.total_samples) : -1;
        } else if (block->type == FLAC__METADATA_TYPE_VORBIS_COMMENT) {
            // A layout other than FLAC's own order is written down as a WAVE channel mask.
            const FLAC__StreamMetadata_VorbisComment& comments = block->data.vorbis_comment;
            for (FLAC__uint32 i = 0; i < comments.num_comments; ++i) {
                const QByteArray entry(reinterpret_cast<const char*>(comments.comments[i].entry),
                                       qsizetype(comments.comments[i].length));
                const QByteArray key = QByteArray(kChannelMaskComment) + '=';
                if (entry.size() > key.size() && entry.left(key.size()).toUpper() == key) {
                    bool ok = false;
                    const uint32_t mask = entry.mid(key.size()).trimmed().toUInt(&ok, 0);
                    if (ok)
                        self->m_facts.layout = LayoutOfWaveMask(mask, self->m_facts.channels);
                }
            }
        }
    }

    static void OnError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* data)
    {
        auto* self = static_cast<FlacDecoder*>(data);
        // A damaged comment block costs its channel mask at most; the audio is whole.
        if (self->m_failed || status == FLAC__STREAM_DECODER_ERROR_STATUS_BAD_METADATA)
            return;
        self->m_failed = true;
        self->m_error = QStringLiteral("%1 at %2")
                            .arg(FlacErrorText(status), FlacPositionText(self->m_decoded, unsigned(self->m_facts.rate)));
    }

    FlacDecoderHandle m_decoder;
    QByteArray m_name;
    bool m_ogg = false;
    std::vector<int32_t> m_pending;  // the last frame decoded, interleaved
    size_t m_next = 0;
    std::vector<int32_t> m_scratch;
    uint64_t m_decoded = 0;
    bool m_sawStreamInfo = false;
    bool m_failed = false;
    bool m_ended = false;
};

}  // namespace

Result<std::unique_ptr<SourceDecoder>> OpenFlacDecoder(const QString& path, bool ogg)
{
    auto decoder = std::make_unique<FlacDecoder>();
    if (const Result<void> opened = decoder->Open(path, ogg); !opened)
        return Result<std::unique_ptr<SourceDecoder>>::Failed(opened.Reason());
    return std::unique_ptr<SourceDecoder>(std::move(decoder));
}

}  // namespace platform
