/*
 * Turns libFLAC's status codes and a sample position into short texts for messages; the functions
 * share no state, and a status without a text of its own gets a general one.
 */
#include "core/audio/flac_support.h"

namespace platform {

QString FlacErrorText(FLAC__StreamDecoderErrorStatus status)
{
    switch (status) {
    case FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC: return QStringLiteral("its audio data is damaged (lost sync)");
    case FLAC__STREAM_DECODER_ERROR_STATUS_BAD_HEADER: return QStringLiteral("a frame header is damaged");
    case FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH: return QStringLiteral("a frame fails its CRC check");
    case FLAC__STREAM_DECODER_ERROR_STATUS_UNPARSEABLE_STREAM:
        return QStringLiteral("it uses a part of FLAC this decoder cannot read");
#if FLAC_API_VERSION_CURRENT >= 12
    // Compiled only where libFLAC's headers are new enough to declare this status; with older ones
    // the name would not compile.
    case FLAC__STREAM_DECODER_ERROR_STATUS_BAD_METADATA: return QStringLiteral("a metadata block is damaged");
#endif
    default: break;
    }
    return QStringLiteral("its audio data is damaged");
}

QString FlacInitText(FLAC__StreamDecoderInitStatus status)
{
    switch (status) {
    case FLAC__STREAM_DECODER_INIT_STATUS_ERROR_OPENING_FILE: return QStringLiteral("it cannot be opened");
    case FLAC__STREAM_DECODER_INIT_STATUS_UNSUPPORTED_CONTAINER:
        return QStringLiteral("this build of libFLAC reads no FLAC in Ogg");
    case FLAC__STREAM_DECODER_INIT_STATUS_MEMORY_ALLOCATION_ERROR: return QStringLiteral("out of memory");
    default: break;
    }
    return QStringLiteral("the FLAC decoder cannot start");
}

QString FlacPositionText(uint64_t sample, unsigned rate)
{
    // A rate of 0 gives "0:00" instead of dividing by zero. Part seconds are dropped: sample
    // 330750 at 44100 Hz is 7.5 s, shown as "0:07".
    const uint64_t seconds = rate ? sample / rate : 0;
    // Minutes do not roll over into hours: 3725 seconds give "62:05".
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace platform
