#include "core/convert/written_audio.h"

#include "core/audio/audio_source_reader.h"
#include "core/audio/mp3_samples.h"
#include "core/mpeg/frame_header.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <vector>

Result<std::shared_ptr<TrackLoudness>> MeasureWrittenFile(const QString& path)
{
    using Measured = Result<std::shared_ptr<TrackLoudness>>;
    constexpr int64_t kChunkFrames = 4096;
    platform::AudioSourceReader reader;
    if (!reader.Open(path))
        return Measured::Failed(reader.ErrorText());
    reader.KeepChannels();  // each weighs as its speaker does, never a stereo mix of them
    auto loudness = std::make_shared<TrackLoudness>(reader.Channels(), reader.SampleRate(), false, reader.Layout());
    std::vector<float> samples(size_t(kChunkFrames) * size_t(reader.Channels()));
    for (;;) {
        const int64_t n = reader.ReadFrames(samples.data(), kChunkFrames);
        if (n < 0)
            return Measured::Failed(reader.ErrorText());
        if (n == 0)
            break;
        loudness->Add(samples.data(), n);
    }
    if (!loudness->Valid())
        return Measured::Failed(QStringLiteral("its loudness cannot be measured"));
    return loudness;
}

Result<WrittenAudio> MeasureWrittenMp3(const QString& path, bool forAlbum)
{
    // The meter is made once the decoder has said the stream's rate and channels: the first
    // chunk comes after that.
    std::shared_ptr<TrackLoudness> loudness;
    platform::Mp3Samples described;
    const Result<void> decoded = platform::DecodeMp3Samples(
        path,
        [&](const float* samples, int64_t frames) {
            if (!loudness)
                loudness = std::make_shared<TrackLoudness>(described.channels, described.rate, forAlbum);
            loudness->Add(samples, frames);
        },
        described);
    if (!decoded)
        return Result<WrittenAudio>::Failed(decoded.Reason());
    if (!loudness || !loudness->Valid())
        return Result<WrittenAudio>::Failed(QStringLiteral("its loudness cannot be measured"));
    loudness->Finish();
    return WrittenAudio{
        std::move(loudness),
        {double(described.frames) / described.rate, double(described.slackFrames) / described.rate}};
}

namespace {

// The samples an MP3 decoder puts before the first frame's own (libmpg123's figure, which a
// gapless decode takes off with the encoder's delay).
constexpr int64_t kDecoderDelay = 529;

}  // namespace

std::optional<KeptSamples> GaplessKept(const info_frame::Gapless& gapless, int64_t samplesPerFrame)
{
    const int64_t decoded = gapless.frames * samplesPerFrame;
    const KeptSamples kept{gapless.delay + kDecoderDelay,
                           std::min(decoded, decoded - gapless.padding + kDecoderDelay)};
    if (kept.end <= kept.begin)
        return std::nullopt;
    return kept;
}

namespace {

// The most an encoder's padding, a 12-bit count, can take off the end beyond the decoder's delay:
// that many decoded frames wait before they are metered, until the end is known.
constexpr int64_t kHeldFrames = 4096;
// The most of the stream that waits for the thread before the run waits for it too: seconds of
// audio at any bit rate.
constexpr size_t kMostWaiting = 64 * 1024;

}  // namespace

// What the run and the thread share; the mutex guards all of it.
struct WrittenMp3Meter::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<uint8_t> waiting;  // handed over, not yet taken by the thread
    bool ended = false;
    bool stop = false;
    bool gaveUp = false;
    std::optional<info_frame::Gapless> gapless;  // from the Info/LAME frame, once ended
    std::optional<WrittenAudio> found;           // the thread's, once it is done
};

// The thread's own: the decoder, the meter and the samples held back from it.
struct WrittenMp3Meter::Measure {
    Measure(int64_t first, bool album) : begin(first), forAlbum(album) {}

    const int64_t begin;  // the first frame a gapless decode keeps
    const bool forAlbum;
    platform::Mp3StreamDecoder decoder;
    std::shared_ptr<TrackLoudness> loudness;
    std::vector<uint8_t> head;  // the first frame's header, until it is whole
    int64_t skip = -1;          // bytes of the first frame still to pass over; -1: not known yet
    int64_t samplesPerFrame = 0;
    std::vector<float> held;  // decoded frames from heldAt on, not metered yet
    int64_t heldAt = 0;
    int64_t decoded = 0;

    // Takes the next bytes of the stream; false when they cannot be measured here.
    bool Take(std::span<const uint8_t> bytes)
    {
        if (skip < 0) {
            // The first frame is only the Info/LAME frame's place: its length is in its header.
            const size_t wanted = std::min(bytes.size(), 4 - head.size());
            head.insert(head.end(), bytes.begin(), bytes.begin() + ptrdiff_t(wanted));
            bytes = bytes.subspan(wanted);
            if (head.size() < 4)
                return true;
            const std::optional<FrameHeader> header = FrameHeader::Decode(head.data());
            if (!header || !FrameHeader::HasSync(head.data()) || header->CalcFrameLength() < 4)
                return false;
            skip = int64_t(header->CalcFrameLength()) - 4;
            samplesPerFrame = header->SamplesPerFrame();
        }
        const size_t passed = size_t(std::min<int64_t>(skip, int64_t(bytes.size())));
        skip -= int64_t(passed);
        bytes = bytes.subspan(passed);
        if (bytes.empty())
            return true;
        return decoder.Feed(bytes, [this](const float* samples, int64_t frames) { Decoded(samples, frames); }).Ok();
    }

    void Decoded(const float* samples, int64_t frames)
    {
        const int channels = decoder.Channels();
        if (!loudness)
            loudness = std::make_shared<TrackLoudness>(channels, decoder.Rate(), forAlbum);
        // What a gapless decode takes off the front never reaches the meter.
        const int64_t from = std::clamp<int64_t>(begin - decoded, 0, frames);
        decoded += frames;
        if (held.empty())
            heldAt = decoded - (frames - from);
        held.insert(held.end(), samples + from * channels, samples + frames * channels);
        // The end is known only at the end: the last frames wait, and the rest is metered in
        // runs of at least as many.
        const auto heldFrames = int64_t(held.size()) / channels;
        if (heldFrames >= 2 * kHeldFrames) {
            const int64_t metered = heldFrames - kHeldFrames;
            loudness->Add(held.data(), metered);
            held.erase(held.begin(), held.begin() + ptrdiff_t(metered * channels));
            heldAt += metered;
        }
    }

    // The stream is whole: what the Info/LAME frame says a gapless decode keeps, metered, or
    // nothing when it is not what this decode can stand for.
    std::optional<WrittenAudio> End(const std::optional<info_frame::Gapless>& gapless)
    {
        if (!gapless || !loudness || !loudness->Valid() || gapless->frames * samplesPerFrame != decoded)
            return std::nullopt;
        const std::optional<KeptSamples> kept = GaplessKept(*gapless, samplesPerFrame);
        if (!kept || kept->begin != begin)
            return std::nullopt;
        const int64_t end = kept->end;
        // Everything past the front is held or metered, and the padding is no more than is held.
        if (held.empty() || end < heldAt)
            return std::nullopt;
        loudness->Add(held.data(), end - heldAt);
        loudness->Finish();
        return WrittenAudio{std::move(loudness), {double(end - begin) / decoder.Rate(), 0}};
    }
};

WrittenMp3Meter::WrittenMp3Meter(int delay, bool forAlbum) : m_shared(std::make_unique<Shared>())
{
    try {
        Start(int64_t(delay) + kDecoderDelay, forAlbum);
    } catch (const std::system_error&) {
        m_shared->gaveUp = true;  // no thread to be had: the file is measured after it is written
    }
}

void WrittenMp3Meter::Start(int64_t begin, bool forAlbum)
{
    m_thread = std::thread([this, begin, forAlbum] {
        Shared& shared = *m_shared;
        const auto giveUp = [&shared] {
            std::lock_guard lock(shared.mutex);
            shared.gaveUp = true;
            shared.waiting = {};
            shared.changed.notify_all();
        };
        try {
            Measure measure(begin, forAlbum);
            std::vector<uint8_t> taken;
            for (;;) {
                {
                    std::unique_lock lock(shared.mutex);
                    shared.changed.wait(
                        lock, [&] { return shared.stop || shared.ended || !shared.waiting.empty(); });
                    if (shared.stop)
                        return;
                    if (shared.waiting.empty()) {
                        if (!shared.gaveUp)  // a piece of the stream it never got
                            shared.found = measure.End(shared.gapless);
                        return;
                    }
                    taken.swap(shared.waiting);
                }
                shared.changed.notify_all();  // room for the run again
                if (!measure.Take(taken))
                    return giveUp();
                taken.clear();
            }
        } catch (const std::exception&) {
            giveUp();  // out of memory, say: the run measures its file instead, and waits for nothing
        }
    });
}

WrittenMp3Meter::~WrittenMp3Meter()
{
    if (!m_thread.joinable())
        return;  // finished
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->stop = true;
    }
    m_shared->changed.notify_all();
    m_thread.join();
}

void WrittenMp3Meter::Add(std::span<const uint8_t> bytes)
{
    std::unique_lock lock(m_shared->mutex);
    m_shared->changed.wait(lock,
                           [this] { return m_shared->gaveUp || m_shared->waiting.size() < kMostWaiting; });
    if (m_shared->gaveUp || bytes.empty())
        return;
    const bool wasEmpty = m_shared->waiting.empty();
    try {
        m_shared->waiting.insert(m_shared->waiting.end(), bytes.begin(), bytes.end());
    } catch (const std::bad_alloc&) {
        m_shared->gaveUp = true;  // the file is measured instead, as without a spare core
    }
    lock.unlock();
    if (wasEmpty)  // the thread waits only for an empty stream
        m_shared->changed.notify_all();
}

std::optional<WrittenAudio> WrittenMp3Meter::Finish(std::span<const uint8_t> infoFrame)
{
    const std::optional<info_frame::Gapless> gapless = info_frame::GaplessOf(infoFrame);
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->gapless = gapless;
        m_shared->ended = true;
    }
    m_shared->changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    return std::move(m_shared->found);
}
