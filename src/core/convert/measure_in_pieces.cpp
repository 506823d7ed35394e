#include "core/convert/measure_in_pieces.h"

#include "core/audio/gating_blocks.h"
#include "core/audio/mp3_samples.h"
#include "core/mpeg/frame_header.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace measure_in_pieces {

namespace {

// Frames a piece's decoder is fed before the samples it uses, and at least as many bytes: the bit
// reservoir reaches at most 511 bytes back (a frame or two at 128 kbit/s, eight at 32), the
// IMDCT overlaps one frame and the synthesis filterbank holds 512 samples. At 128 kbit/s three
// frames are enough for every sample to be the one a decode from the start makes, to the last bit.
constexpr int64_t kLeadFrames = 10;
constexpr size_t kLeadBytes = 3 * 511;
// Bytes the decoder is given at a time.
constexpr size_t kFeedBytes = 64 * 1024;

struct Piece {
    int64_t firstFrame = 0;  // the audio frame its decoder starts at
    int64_t endFrame = 0;    // the frame after the last it decodes
    // In decoded samples, counted from the first audio frame's first: those it warms its meters
    // on from, and those it measures, [from, to).
    int64_t warmFrom = 0;
    int64_t from = 0;
    int64_t to = 0;
    std::shared_ptr<TrackLoudness> loudness;
    bool measured = false;
};

// The audio frames: where each starts (and one more for the end), their rate and samples.
struct Frames {
    std::vector<size_t> starts;
    int rate = 0;
    int64_t samples = 0;
};

// Nothing when the bytes are not frames of one rate and length in samples.
std::optional<Frames> FramesOf(std::span<const uint8_t> audio)
{
    std::vector<size_t> starts;
    std::optional<FrameHeader> first;
    size_t at = 0;
    while (at + 4 <= audio.size()) {
        const std::optional<FrameHeader> header = FrameHeader::Decode(audio.data() + at);
        if (!header || !FrameHeader::HasSync(audio.data() + at) || header->CalcFrameLength() < 4)
            return std::nullopt;
        if (!first)
            first = header;
        else if (header->SamplingRate() != first->SamplingRate()
                 || header->SamplesPerFrame() != first->SamplesPerFrame())
            return std::nullopt;
        starts.push_back(at);
        at += header->CalcFrameLength();
    }
    if (at != audio.size() || starts.empty())
        return std::nullopt;
    starts.push_back(at);
    return Frames{std::move(starts), int(first->SamplingRate()), int64_t(first->SamplesPerFrame())};
}

// Decodes the piece's frames and meters its samples: warmed on those before its own, then
// measuring those.
void MeasurePiece(Piece& piece, std::span<const uint8_t> audio, const std::vector<size_t>& starts,
                  int64_t samplesPerFrame, int rate, bool forAlbum)
{
    platform::Mp3StreamDecoder decoder;
    int64_t at = piece.firstFrame * samplesPerFrame;
    bool alike = true;
    const auto take = [&](const float* samples, int64_t frames) {
        const int channels = decoder.Channels();
        if (!piece.loudness) {
            alike = decoder.Rate() == rate;
            piece.loudness = std::make_shared<TrackLoudness>(channels, decoder.Rate(), forAlbum);
        }
        const auto within = [&](int64_t begin, int64_t end) {
            const int64_t b = std::clamp<int64_t>(begin - at, 0, frames);
            const int64_t e = std::clamp<int64_t>(end - at, 0, frames);
            return std::pair{samples + b * channels, e - b};
        };
        const auto [warm, warmFrames] = within(piece.warmFrom, piece.from);
        piece.loudness->Warm(warm, warmFrames);
        const auto [own, ownFrames] = within(piece.from, piece.to);
        piece.loudness->Add(own, ownFrames);
        at += frames;
    };
    const size_t end = starts[size_t(piece.endFrame)];
    for (size_t from = starts[size_t(piece.firstFrame)]; from < end; from += kFeedBytes)
        if (!decoder.Feed(audio.subspan(from, std::min(kFeedBytes, end - from)), take))
            return;
    piece.measured = alike && piece.loudness && piece.loudness->Valid()
                     && decoder.Frames() == (piece.endFrame - piece.firstFrame) * samplesPerFrame;
}

void Run(Piece& piece, std::span<const uint8_t> audio, const std::vector<size_t>& starts, int64_t samplesPerFrame,
         int rate, bool forAlbum)
{
    try {
        MeasurePiece(piece, audio, starts, samplesPerFrame, rate, forAlbum);
    } catch (const std::exception&) {
        piece.measured = false;  // out of memory, say: the file is measured instead
    }
}

}  // namespace

std::optional<WrittenAudio> Measure(std::span<const uint8_t> infoFrame, std::span<const uint8_t> audio, int pieces,
                                    bool forAlbum)
{
    const std::optional<info_frame::Gapless> gapless = info_frame::GaplessOf(infoFrame);
    const std::optional<Frames> frames = FramesOf(audio);
    if (!gapless || !frames || int64_t(frames->starts.size()) - 1 != gapless->frames)
        return std::nullopt;
    const std::vector<size_t>& starts = frames->starts;
    const int64_t samplesPerFrame = frames->samples;
    const int rate = frames->rate;
    const std::optional<KeptSamples> kept = GaplessKept(*gapless, samplesPerFrame);
    if (!kept || rate <= 0)
        return std::nullopt;

    // The cuts fall on a gating block's end, counted from the first sample kept: each piece's
    // blocks are the whole stream's, their hops added up in the same order.
    const int64_t length = kept->end - kept->begin;
    const int64_t block = GatingBlocks::HopFrames(rate) * GatingBlocks::kHopsPerBlock;
    const int count = int(std::clamp<int64_t>(length / (int64_t(kLeastPieceSeconds) * rate), 1, std::max(pieces, 1)));
    std::vector<Piece> parts(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        Piece& piece = parts[size_t(k)];
        piece.from = kept->begin + length * k / count / block * block;
        piece.to = k + 1 < count ? kept->begin + length * (k + 1) / count / block * block : kept->end;
        piece.warmFrom = k == 0 ? piece.from : piece.from - rate;
        int64_t first = k == 0 ? 0 : std::max<int64_t>(piece.warmFrom / samplesPerFrame - kLeadFrames, 0);
        while (first > 0 && starts[size_t(piece.warmFrom / samplesPerFrame)] - starts[size_t(first)] < kLeadBytes)
            --first;
        piece.firstFrame = first;
        piece.endFrame = k + 1 < count ? (piece.to + samplesPerFrame - 1) / samplesPerFrame : gapless->frames;
    }
    {
        // Where no thread can be had, the calling thread measures that piece too.
        std::vector<std::jthread> threads;
        std::vector<Piece*> here{&parts[0]};
        for (size_t k = 1; k < parts.size(); ++k) {
            Piece& piece = parts[k];
            try {
                threads.emplace_back([&piece, audio, &starts, samplesPerFrame, rate, forAlbum] {
                    Run(piece, audio, starts, samplesPerFrame, rate, forAlbum);
                });
            } catch (const std::system_error&) {
                here.push_back(&piece);
            }
        }
        for (Piece* piece : here)
            Run(*piece, audio, starts, samplesPerFrame, rate, forAlbum);
    }  // every piece is measured
    std::shared_ptr<TrackLoudness> loudness = parts[0].loudness;
    for (const Piece& piece : parts)
        if (!piece.measured || (&piece != &parts[0] && !loudness->Append(*piece.loudness)))
            return std::nullopt;
    loudness->Finish();
    return WrittenAudio{std::move(loudness), {double(length) / rate, 0}};
}

}  // namespace measure_in_pieces
