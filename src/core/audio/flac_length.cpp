#include "core/audio/flac_length.h"

#include "core/audio/flac_support.h"

#include <QFile>

namespace platform {

namespace {

struct Count {
    uint64_t samples = 0;
    uint64_t stated = 0;
    unsigned rate = 0;
    QString error;
};

FLAC__StreamDecoderWriteStatus OnWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const[],
                                       void* data)
{
    static_cast<Count*>(data)->samples += frame->header.blocksize;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void OnMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* data)
{
    auto* count = static_cast<Count*>(data);
    if (block->type == FLAC__METADATA_TYPE_STREAMINFO) {
        count->rate = block->data.stream_info.sample_rate;
        count->stated = block->data.stream_info.total_samples;
    }
}

void OnError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* data)
{
    auto* count = static_cast<Count*>(data);
    if (count->error.isEmpty())
        count->error = FlacErrorText(status);
}

}  // namespace

std::optional<double> DecodedFlacSeconds(const QString& path, bool ogg, QString& error)
{
    const FlacDecoderHandle decoder(FLAC__stream_decoder_new());
    if (!decoder) {
        error = QStringLiteral("out of memory");
        return std::nullopt;
    }
    FLAC__stream_decoder_set_md5_checking(decoder.get(), true);
    Count count;
    const QByteArray name = QFile::encodeName(path);
    const auto init = ogg ? FLAC__stream_decoder_init_ogg_file : FLAC__stream_decoder_init_file;
    const FLAC__StreamDecoderInitStatus status = init(decoder.get(), name.constData(), OnWrite, OnMetadata, OnError, &count);
    if (status != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
        error = FlacInitText(status);
        return std::nullopt;
    }
    const bool decoded = FLAC__stream_decoder_process_until_end_of_stream(decoder.get());
    const bool whole = count.stated == 0 || count.samples >= count.stated;
    const bool md5Holds = FLAC__stream_decoder_finish(decoder.get()) || !whole;
    if (!count.error.isEmpty() || !decoded || count.rate == 0) {
        error = count.error.isEmpty() ? QStringLiteral("it cannot be decoded to its end") : count.error;
        return std::nullopt;
    }
    if (!md5Holds) {
        error = QStringLiteral("its decoded audio does not match the MD5 checksum in its STREAMINFO block");
        return std::nullopt;
    }
    return double(count.samples) / count.rate;
}

}  // namespace platform
