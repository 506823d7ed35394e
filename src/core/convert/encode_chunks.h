#pragma once

#include "core/base/result.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace platform {
struct ChannelPlan;
class AudioEncoder;
class AudioSourceReader;
class OutputFile;
}  // namespace platform
class TrackLoudness;

/// The loop every encoding run has: the source read chunk by chunk in the type the encoder
/// takes, each chunk encoded into the output, progress said and a cancel heeded between chunks.
struct EncodeChunks {
    platform::AudioSourceReader& wav;
    platform::AudioEncoder& encoder;
    const platform::OutputFile& out;
    std::function<void(int)> progress;
    std::function<bool()> cancelled;
    QString source;  // as the failures name the files: "x.wav", "the FLAC file x.flac", the target
    QString named;
    QString target;
    int64_t chunkFrames = 4096;
    bool readAhead = false;  // decode on a thread of its own, eight chunks of eight at most ahead
    /// The channels put in the order the format expects before each chunk is encoded; only for
    /// 32-bit and float samples (an MP3, which takes 16-bit ones, is never more than stereo).
    const platform::ChannelPlan* order = nullptr;
    /// Without read-ahead: chunks read from the source at a time, each then encoded and said
    /// on its own.
    int64_t readChunks = 1;
    /// Given the samples as the file holds them, each chunk as it is encoded: what the encoder
    /// keeps of them (its KeptBits), in the order they are written. Only for a lossless encoder.
    TrackLoudness* measure = nullptr;

    /// How many frames were encoded, or the failure as the log says it. Finish is left to the
    /// caller.
    Result<int64_t> Run() const;
};

/// An encoder's failure in the run's words: the target's when the file refused the bytes, the
/// source's when the encoder did.
QString EncoderFailure(const platform::OutputFile& out, const QString& source, const QString& target,
                       const QString& reason);
