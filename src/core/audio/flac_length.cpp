/*
 * Decodes a FLAC stream to its end and drops the samples, keeping their number, from which the
 * playing time follows. One Count goes to libFLAC as client data, and the callbacks fill it while
 * the decoder runs. It is judged only after the decoder has been finished.
 */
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
    // The block size counts samples per channel, so the number of channels does not enter into the
    // length.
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

Result<double> DecodedFlacSeconds(const QString& path, bool ogg)
{
    const FlacDecoderHandle decoder(FLAC__stream_decoder_new());
    if (!decoder)
        return Result<double>::Failed(QStringLiteral("out of memory"));
    FLAC__stream_decoder_set_md5_checking(decoder.get(), true);
    Count count;
    const QByteArray name = QFile::encodeName(path);
    const auto init = ogg ? FLAC__stream_decoder_init_ogg_file : FLAC__stream_decoder_init_file;
    const FLAC__StreamDecoderInitStatus status = init(decoder.get(), name.constData(), OnWrite, OnMetadata, OnError, &count);
    if (status != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return Result<double>::Failed(FlacInitText(status));
    const bool decoded = FLAC__stream_decoder_process_until_end_of_stream(decoder.get());
    // A stated length of 0 means unknown, and such a stream counts as whole. With 1000 samples
    // stated and 800 decoded it is not whole, and the MD5, which covers all 1000, is not held
    // against it.
    const bool whole = count.stated == 0 || count.samples >= count.stated;
    // Finishing stands first in the condition so that it runs for a stream cut short too.
    const bool md5Holds = FLAC__stream_decoder_finish(decoder.get()) || !whole;
    if (!count.error.isEmpty() || !decoded || count.rate == 0)
        return Result<double>::Failed(count.error.isEmpty() ? QStringLiteral("it cannot be decoded to its end") : count.error);
    if (!md5Holds)
        return Result<double>::Failed(QStringLiteral("its decoded audio does not match the MD5 checksum in its STREAMINFO block"));
    return double(count.samples) / count.rate;
}

}  // namespace platform
