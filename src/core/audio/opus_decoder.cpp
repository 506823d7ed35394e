// Opus sources through libopusfile: decoded at 48 kHz, the rate Opus codes at whatever the input
// was, with the stream's pre-skip and output gain applied; the encoder resamples from there.
#include "core/audio/source_decoder.h"

#include <QFile>

#include <opusfile.h>

namespace platform {

namespace {

constexpr int kOpusRate = 48000;

QString OpenErrorText(int code)
{
    switch (code) {
    case OP_EREAD: return QStringLiteral("it cannot be read from disk");
    case OP_ENOTFORMAT: return QStringLiteral("it holds no Opus stream");
    case OP_EVERSION: return QStringLiteral("its Opus version is not one this decoder reads");
    case OP_EBADHEADER: return QStringLiteral("its Opus header is damaged");
    case OP_EIMPL: return QStringLiteral("it uses a part of Opus this decoder cannot read");
    case OP_EFAULT: return QStringLiteral("out of memory");
    default: break;
    }
    return QStringLiteral("it is damaged (Opus error %1)").arg(code);
}

struct OpusCloser {
    void operator()(OggOpusFile* file) const { op_free(file); }
};

class OpusDecoder : public SourceDecoder {
public:
    Result<void> Open(const QString& path)
    {
        int code = 0;
        m_file.reset(op_open_file(QFile::encodeName(path).constData(), &code));
        if (!m_file)
            return Result<void>::Failed(OpenErrorText(code));
        const OpusHead* head = op_head(m_file.get(), 0);
        m_facts.kind = QStringLiteral("Ogg");
        m_facts.formatName = QStringLiteral("Opus");
        m_facts.rate = kOpusRate;
        m_facts.channels = head->channel_count;
        const ogg_int64_t total = op_pcm_total(m_file.get(), -1);
        m_facts.frames = total > 0 ? int64_t(total) : -1;
        m_facts.precision = SamplePrecision::Float;
        // Mapping families 0 and 1 use Vorbis' order; others (ambisonics, 255) say nothing.
        if (head->mapping_family <= 1)
            m_facts.layout = VorbisLayout(head->channel_count);
        return Result<void>::Done();
    }

    int64_t Read(float* buffer, int64_t frames) override
    {
        const int channels = m_facts.channels;
        int64_t done = 0;
        while (done < frames) {
            int link = 0;
            const int n = op_read_float(m_file.get(), buffer + done * channels, int((frames - done) * channels), &link);
            if (n == OP_HOLE)
                continue;  // a gap in the data: what follows still plays
            if (n < 0) {
                m_error = QStringLiteral("its Opus data is damaged (error %1)").arg(n);
                return done > 0 ? done : -1;
            }
            if (n == 0)
                break;
            if (op_channel_count(m_file.get(), link) != channels) {
                m_error = QStringLiteral("its channels change within the file");
                return -1;
            }
            done += n;
        }
        return done;
    }

    bool Rewind() override { return op_pcm_seek(m_file.get(), 0) == 0; }
    // libopusfile decodes from a little before the frame, so that the decoder has settled there.
    bool Seek(int64_t frame) override { return frame >= 0 && op_pcm_seek(m_file.get(), frame) == 0; }

private:
    std::unique_ptr<OggOpusFile, OpusCloser> m_file;
};

}  // namespace

Result<std::unique_ptr<SourceDecoder>> OpenOpusDecoder(const QString& path)
{
    auto decoder = std::make_unique<OpusDecoder>();
    if (const Result<void> opened = decoder->Open(path); !opened)
        return Result<std::unique_ptr<SourceDecoder>>::Failed(opened.Reason());
    return std::unique_ptr<SourceDecoder>(std::move(decoder));
}

}  // namespace platform
