#include "core/convert/encode_in_parts.h"

#include "core/mpeg/info_frame.h"
#include "core/mpeg/reservoir.h"
#include "core/audio/audio_source_reader.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <system_error>
#include <thread>

namespace encode_in_parts {

namespace {

constexpr int64_t kFrameSamples = 1152;  // per MPEG-1 Layer III frame
// Fed past the part's last candidate seam, so that the encoder's look-ahead sees real audio.
constexpr int64_t kTailFrames = 4;

struct Part {
    int64_t firstFrame = 0;  // the stream frame its first frame is
    int64_t to = -1;         // source frame it stops before; -1: the end
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> infoFrame;
    int64_t read = 0;
    Failure failure = Failure::None;
    QString reason;
    bool abandoned = false;  // stopped because another part failed
};

// What the parts share while they run: the frames read, and whether one of them has failed, so
// that the others stop instead of encoding what will not be used.
struct Shared {
    std::atomic<int64_t> done{0};
    std::atomic<bool> failed{false};
};

void Failed(Part& part, Shared& shared, Failure failure, QString reason = {})
{
    part.failure = failure;
    part.reason = std::move(reason);
    shared.failed = true;
}

template <typename Sample>
void EncodePart(Part& part, bool first, const Request& r, Shared& shared)
{
    platform::AudioSourceReader reader;
    if (!reader.Open(r.source) || ((r.first != 0 || r.end >= 0) && !reader.Limit(r.first, r.end)))
        return Failed(part, shared, Failure::Read, reader.ErrorText());
    if (part.firstFrame > 0 && !reader.SeekFrame(part.firstFrame * kFrameSamples))
        return Failed(part, shared, Failure::NoSeek);
    platform::Mp3EncoderSetup setup = r.setup;
    setup.infoTag = first;
    auto encoder = platform::Mp3Encoder::Open(setup);
    if (!encoder)
        return Failed(part, shared, Failure::Encode, encoder.Reason());
    const int64_t chunk = platform::Mp3Encoder::kChunkFrames;
    std::vector<Sample> input(size_t(chunk) * size_t(reader.Channels()));
    const int64_t length = part.to < 0 ? -1 : part.to - part.firstFrame * kFrameSamples;
    for (;;) {
        const int64_t want = length < 0 ? chunk : std::min(chunk, length - part.read);
        const int64_t n = want > 0 ? reader.ReadFrames(input.data(), want) : 0;
        if (n < 0)
            return Failed(part, shared, Failure::Read, reader.ErrorText());
        if (n == 0)
            break;
        if (r.cancelled())
            return Failed(part, shared, Failure::Stopped);
        if (shared.failed) {
            part.failure = Failure::Stopped;
            part.abandoned = true;
            return;
        }
        const auto mp3 = encoder->Encode(input.data(), n);
        if (!mp3)
            return Failed(part, shared, Failure::Encode, mp3.Reason());
        part.bytes.insert(part.bytes.end(), mp3->begin(), mp3->end());
        part.read += n;
        shared.done += n;
        if (first && r.frames > 0)
            r.progress(int(std::min<int64_t>(shared.done * 100 / r.frames, 99)));
    }
    const auto last = encoder->Finish();
    if (!last)
        return Failed(part, shared, Failure::Encode, last.Reason());
    part.bytes.insert(part.bytes.end(), last->begin(), last->end());
    if (first)
        part.infoFrame = [&] {
            const QByteArray tag = encoder->InfoTag();
            return std::vector<uint8_t>(tag.begin(), tag.end());
        }();
}

void Run(Part& part, bool first, const Request& r, Shared& shared)
{
    try {
        switch (r.precision) {
        case platform::SamplePrecision::Int16: EncodePart<int16_t>(part, first, r, shared); break;
        case platform::SamplePrecision::Int32: EncodePart<int32_t>(part, first, r, shared); break;
        case platform::SamplePrecision::Float: EncodePart<float>(part, first, r, shared); break;
        }
    } catch (const std::bad_alloc&) {
        Failed(part, shared, Failure::Encode, QStringLiteral("there is not enough memory"));
    }
}

// The parts' frames, part after part, each taken from the seam with the next one. Nothing when
// some seam finds no frame the reservoir before it can carry; seams become the frames chosen.
std::optional<std::vector<reservoir::Frame>> JoinedFrames(std::vector<std::vector<reservoir::Frame>> parts,
                                                           const std::vector<int64_t>& firstFrames,
                                                           std::vector<int64_t>& seams)
{
    std::vector<reservoir::Frame> joined = std::move(parts[0]);
    for (size_t k = 1; k < parts.size(); ++k) {
        const std::vector<reservoir::Frame>& next = parts[k];
        const std::vector<uint32_t> free = reservoir::FreeBefore(joined);
        std::optional<int64_t> seam;
        // The middle of the overlap first, then outwards.
        for (int64_t step = 0; step < 2 * kSeamFrames && !seam; ++step) {
            const int64_t j = seams[k] + (step % 2 ? -(step + 1) / 2 : step / 2);
            const int64_t own = j - firstFrames[k];
            if (own < kPrimingFrames || own >= int64_t(next.size()) || j >= int64_t(joined.size())
                || j >= int64_t(free.size()))
                continue;
            if (free[size_t(j)] >= next[size_t(own)].MainDataBegin())
                seam = j;
        }
        if (!seam)
            return std::nullopt;
        seams[k] = *seam;
        joined.resize(size_t(*seam));
        const auto from = next.begin() + ptrdiff_t(*seam - firstFrames[k]);
        joined.insert(joined.end(), std::make_move_iterator(from), std::make_move_iterator(next.end()));
    }
    return joined;
}

}  // namespace

int PartsFor(int64_t frames, int rate, int mostKbps, int cores)
{
    if (rate <= 0 || frames / rate * mostKbps * 125 > kMostBytesInParts)
        return 1;
    return int(std::clamp<int64_t>(frames / kFrameSamples / kLeastPartFrames, 1, std::max(cores, 1)));
}

Outcome Encode(const Request& r)
{
    const int n = std::max(1, r.parts);
    const int64_t streamFrames = r.frames / kFrameSamples;
    // Part k keeps the frames from about k/n of the stream; it starts early by the priming and
    // half the seam window, and the part before ends late by the other half.
    std::vector<int64_t> seams(size_t(n), 0), firstFrames(size_t(n), 0);
    std::vector<Part> parts{size_t(n)};
    for (int k = 1; k < n; ++k) {
        seams[size_t(k)] = streamFrames * k / n;
        firstFrames[size_t(k)] = seams[size_t(k)] - kPrimingFrames - kSeamFrames;
        parts[size_t(k)].firstFrame = firstFrames[size_t(k)];
        parts[size_t(k - 1)].to = (seams[size_t(k)] + kSeamFrames + kTailFrames) * kFrameSamples;
    }
    Shared shared;
    {
        // Where no thread can be had (the system's limit), the calling thread encodes that part
        // too, after the first: the parts do not wait for each other.
        std::vector<std::jthread> threads;
        threads.reserve(size_t(n));
        std::vector<size_t> here;
        for (int k = 1; k < n; ++k) {
            try {
                threads.emplace_back([&, k] { Run(parts[size_t(k)], false, r, shared); });
            } catch (const std::system_error&) {
                here.push_back(size_t(k));
            }
        }
        Run(parts[0], true, r, shared);
        for (const size_t k : here)
            Run(parts[k], false, r, shared);
    }  // every part has ended
    Outcome outcome;
    // The failure is that of a part that failed on its own, not of one stopped because of it.
    for (const Part& part : parts)
        if (part.failure != Failure::None && !part.abandoned) {
            outcome.failure = part.failure;
            outcome.reason = part.reason;
            return outcome;
        }
    std::vector<std::vector<reservoir::Frame>> frames;
    for (size_t k = 0; k < parts.size(); ++k) {
        auto split = reservoir::Split(parts[k].bytes);
        if (!split || split->empty()) {
            outcome.failure = Failure::Encode;
            outcome.reason = QStringLiteral("the encoder made frames that cannot be joined");
            return outcome;
        }
        if (k == 0)
            split->erase(split->begin());  // the Info frame's place
        frames.push_back(std::move(*split));
        std::vector<uint8_t>().swap(parts[k].bytes);
    }
    const std::optional<std::vector<reservoir::Frame>> joined = JoinedFrames(std::move(frames), firstFrames, seams);
    std::optional<std::vector<uint8_t>> audio;
    if (joined)
        audio = reservoir::Pack(*joined);
    if (!audio) {
        outcome.failure = Failure::NoSeam;
        return outcome;
    }
    Joined result;
    result.parts = n;
    result.seams.assign(seams.begin() + 1, seams.end());
    result.framesRead = parts.back().firstFrame * kFrameSamples + parts.back().read;
    info_frame::Stream stream;
    stream.frames = *audio;
    stream.frameStarts.reserve(joined->size());
    uint32_t at = 0;
    for (const reservoir::Frame& f : *joined) {
        stream.frameStarts.push_back(at);
        at += f.length;
    }
    // The encoder's delay stays the first part's; what it added at the end is the last part's,
    // counted on the whole stream.
    result.infoFrame = std::move(parts[0].infoFrame);
    const int64_t delay = info_frame::Delay(result.infoFrame);
    const int64_t padding = int64_t(joined->size()) * kFrameSamples - delay - result.framesRead;
    stream.padding = uint32_t(std::max<int64_t>(padding, 0));
    if (delay < 0 || padding < 0 || !info_frame::Describe(result.infoFrame, stream)) {
        outcome.failure = Failure::Encode;
        outcome.reason = QStringLiteral("the encoder's Info frame cannot describe the joined stream");
        return outcome;
    }
    result.audio = std::move(*audio);
    outcome.joined = std::move(result);
    return outcome;
}

}  // namespace encode_in_parts
