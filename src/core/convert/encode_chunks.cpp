/*
 * Moves audio from a source reader into an encoder until the source ends, and returns the number
 * of frames encoded. Run picks the sample type the encoder wants and Chunks does the loop in that
 * type, reading either directly or through a ReadAhead. Each chunk is put in channel order,
 * encoded, measured for loudness if asked, and then counted for the progress. A cancel or failure
 * comes back as a Result with its text.
 */
#include "core/convert/encode_chunks.h"
#include "core/audio/audio_encoder.h"
#include "core/audio/audio_source_reader.h"
#include "core/audio/channel_layout.h"
#include "core/audio/loudness.h"
#include "core/audio/read_ahead.h"
#include "core/base/run_result.h"
#include "core/io/output_file.h"

#include <algorithm>
#include <optional>
#include <type_traits>
#include <vector>

namespace {

constexpr int64_t kAheadChunks = 8;  // a read-ahead chunk holds this many of the loop's
constexpr size_t kAheadDepth = 8;

// Measures a chunk as the file holds it: integers cut to the bits the encoder keeps, the way it
// cuts them.
template <typename Sample>
void MeasureKept(TrackLoudness& loudness, int keptBits, const Sample* samples, int64_t frames, int channels,
                 std::vector<int32_t>& kept)
{
    if constexpr (std::is_same_v<Sample, int32_t>) {
        if (keptBits > 0 && keptBits < 32) {
            // The kept bits are the upper ones: for 24 the shift is 8 and the mask 0xFFFFFF00, so
            // 0x12345678 is measured as 0x12345600. The range check above keeps the shift below
            // 32, where it would be undefined.
            const auto mask = ~uint32_t(0) << (32 - keptBits);
            kept.resize(size_t(frames) * size_t(channels));
            for (size_t i = 0; i < kept.size(); ++i)
                kept[i] = int32_t(uint32_t(samples[i]) & mask);
            loudness.Add(kept.data(), frames);
            return;
        }
    }
    loudness.Add(samples, frames);
}

template <typename Sample>
Result<int64_t> Chunks(const EncodeChunks& run)
{
    const auto failed = [](QString line) { return Result<int64_t>::Failed(std::move(line)); };
    platform::AudioSourceReader& wav = run.wav;
    const int64_t totalFrames = wav.Frames();  // 0 when the file does not say
    std::vector<Sample> input;
    std::optional<ReadAhead<Sample>> ahead;
    if (run.readAhead)
        ahead.emplace(wav, kAheadChunks * run.chunkFrames, kAheadDepth);
    else
        input.resize(size_t(run.readChunks * run.chunkFrames) * size_t(wav.Channels()));
    int64_t framesRead = 0;
    std::vector<int32_t> kept;  // a chunk as the file holds it, for the measure
    typename ReadAhead<Sample>::Chunk read;  // what was read and is not encoded yet
    for (;;) {
        if (ahead) {
            read = ahead->Next();
        } else if (read.frames <= 0) {
            read = {input.data(), wav.ReadFrames(input.data(), run.readChunks * run.chunkFrames)};
        }
        if (read.frames < 0)
            return failed(CannotRead(run.named, ahead ? ahead->ErrorText() : wav.ErrorText()));
        if (read.frames == 0)
            break;
        // A read-ahead chunk is encoded whole; a read of several chunks, one chunk at a time.
        const int64_t n = ahead ? read.frames : std::min(read.frames, run.chunkFrames);
        const typename ReadAhead<Sample>::Chunk chunk{read.samples, n};
        // What is left of a direct read is used up before the buffer is filled again: 2500 frames
        // with chunkFrames 1000 are encoded as 1000, 1000 and 500.
        read = {read.samples + n * wav.Channels(), read.frames - n};
        if (run.cancelled())
            return failed(QStringLiteral("Conversion of %1 stopped").arg(run.source));
        // Reordered in place and before the write, so that the encoder and the loudness measure
        // get the same channel order.
        if constexpr (!std::is_same_v<Sample, int16_t>)
            if (run.order)
                platform::Reorder(*run.order, chunk.samples, n);
        if (const Result<void> written = run.encoder.Write(chunk.samples, n); !written)
            return failed(EncoderFailure(run.out, run.source, run.target, written.Reason()));
        if (run.measure)
            MeasureKept(*run.measure, run.encoder.KeptBits(), chunk.samples, n, wav.Channels(), kept);
        framesRead += n;
        // A source that holds more than it declares stays at 100: 1100 frames of 1000 would give
        // 110. With no declared length there is no progress to report.
        if (totalFrames > 0)
            run.progress(int(std::min<int64_t>(framesRead * 100 / totalFrames, 100)));
    }
    // A cancel during the last chunk or the read that found the end is caught here; otherwise it
    // would pass as a finished run or as a source with no audio.
    if (run.cancelled())
        return failed(QStringLiteral("Conversion of %1 stopped").arg(run.source));
    if (framesRead == 0)
        return failed(QStringLiteral("No audio in %1").arg(run.source));
    return framesRead;
}

}  // namespace

Result<int64_t> EncodeChunks::Run() const
{
    switch (encoder.Precision()) {
    case platform::SamplePrecision::Int16: return Chunks<int16_t>(*this);
    case platform::SamplePrecision::Int32: return Chunks<int32_t>(*this);
    case platform::SamplePrecision::Float: break;
    }
    return Chunks<float>(*this);
}

// An error text on the output file means that writing failed, so the target is named; without one
// the encoder itself failed, and the source is named. The reason is given in both cases.
QString EncoderFailure(const platform::OutputFile& out, const QString& source, const QString& target,
                       const QString& reason)
{
    return out.ErrorText().isEmpty() ? QStringLiteral("Cannot encode %1: %2").arg(source, reason)
                                     : CannotWrite(target, reason);
}
