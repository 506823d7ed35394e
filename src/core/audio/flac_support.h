#pragma once

#include <QString>

#include <FLAC/stream_decoder.h>

#include <memory>

namespace platform {

// What the FLAC reader and the FLAC length check share of libFLAC.

struct FlacDecoderDeleter {
    void operator()(FLAC__StreamDecoder* decoder) const { FLAC__stream_decoder_delete(decoder); }
};
using FlacDecoderHandle = std::unique_ptr<FLAC__StreamDecoder, FlacDecoderDeleter>;

/// A decoding error as a clause of our messages: "a frame fails its CRC check".
QString FlacErrorText(FLAC__StreamDecoderErrorStatus status);
/// Why libFLAC could not start on a file.
QString FlacInitText(FLAC__StreamDecoderInitStatus status);
/// "0:07" for a sample position.
QString FlacPositionText(uint64_t sample, unsigned rate);

}  // namespace platform
