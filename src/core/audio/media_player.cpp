/*
 * Plays a PCM source by pushing its samples into SDL's audio queue from a decoder thread. Open
 * checks the source and opens a paused device, Play starts the thread and the device, and the
 * thread stays about half a second ahead until the source ends. The position is the count of
 * frames queued less those still waiting in SDL. The source belongs to the thread while it reads,
 * so rewinding or closing joins it first.
 */
#include "core/audio/media_player.h"

#include "core/audio/pcm_source.h"

#include <QFile>

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

namespace {

constexpr int kChunkFrames = 4096;
// Rates an audio device can be asked for; a header claiming 1 Hz would make every device
// buffer last an hour, and closing the device waits for the buffer being played.
constexpr int kMinPlayableRate = 1000;
constexpr int kMaxPlayableRate = 768000;

// The device buffer: at most about 50 ms, so that stopping never waits longer than that.
Uint16 DeviceBufferFrames(int rate)
{
    // Halving keeps the size a power of two: 44100 Hz allows 2205 frames and gets 2048, 8000 Hz
    // allows 400 and gets 256. It never goes below 64.
    Uint16 frames = 4096;
    while (frames > 64 && frames > rate / 20)
        frames /= 2;
    return frames;
}

Result<void> AudioReady()
{
    // SDL's audio is started once per process, and the outcome is kept: after a failure every
    // later call reports the same reason without trying again.
    static std::once_flag once;
    static bool ready = false;
    static QString failure;
    std::call_once(once, [] {
        // The programs handle SIGTERM and SIGINT themselves (a logout must still close them).
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        ready = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (!ready)
            failure = QString::fromUtf8(SDL_GetError());
    });
    if (!ready)
        return Result<void>::Failed(QStringLiteral("No audio output: %1").arg(failure));
    return Result<void>::Done();
}

}  // namespace

struct MediaPlayer::Impl {
    std::unique_ptr<PcmSource> source;
    SDL_AudioDeviceID device = 0;
    std::thread decoder;
    std::atomic_bool stopDecoding{false};
    std::atomic_bool sourceDone{false};
    std::atomic<int64_t> framesQueued{0};

    ~Impl()
    {
        // The thread uses both the device and the source, so it must have ended before the device
        // closes and the members are destroyed.
        StopDecoder();
        if (device)
            SDL_CloseAudioDevice(device);
    }

    int BytesPerFrame() const { return source->Channels() * 2; }

    void StopDecoder()
    {
        // Waits for a read in progress to return. The flag is cleared only after the join, so that
        // the next decoder does not stop at once.
        stopDecoding = true;
        if (decoder.joinable())
            decoder.join();
        stopDecoding = false;
    }

    // Keeps about half a second queued; the device plays it out.
    void StartDecoder()
    {
        sourceDone = false;
        decoder = std::thread([this] {
            std::vector<int16_t> buffer(size_t(kChunkFrames * source->Channels()));
            // In bytes, as SDL counts its queue: 44100 Hz stereo gives 22050 * 4 = 88200. One
            // chunk may go on top of it.
            const Uint32 ahead = Uint32(source->Rate() / 2 * BytesPerFrame());
            while (!stopDecoding) {
                if (SDL_GetQueuedAudioSize(device) > ahead) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    continue;
                }
                const int64_t n = source->Read(buffer.data(), kChunkFrames);
                if (n <= 0)
                    break;
                SDL_QueueAudio(device, buffer.data(), Uint32(n * BytesPerFrame()));
                framesQueued += n;
            }
            // Set after the last chunk is queued, so Finished cannot take a briefly empty queue
            // for the end.
            sourceDone = true;
        });
    }
};

MediaPlayer::MediaPlayer() = default;

MediaPlayer::~MediaPlayer() = default;

Result<void> MediaPlayer::Open(const QString& path, int64_t mp3StreamEnd, const PlayedPart& part)
{
    // The old device and thread go first, so a failed Open leaves nothing open.
    m_impl.reset();
    const auto fails = [](QString why) { return Result<void>::Failed(std::move(why)); };
    auto impl = std::make_unique<Impl>();
    Result<std::unique_ptr<PcmSource>> whole = OpenPcmSource(path, mp3StreamEnd);
    if (!whole)
        return fails(whole.Reason());
    Result<std::unique_ptr<PcmSource>> source = PartOf(std::move(*whole), part);
    if (!source)
        return fails(source.Reason());
    impl->source = std::move(*source);
    if (impl->source->Channels() < 1 || impl->source->Channels() > 8)
        return fails(QStringLiteral("unsupported channel count"));
    const int rate = impl->source->Rate();
    if (rate < kMinPlayableRate || rate > kMaxPlayableRate)
        return fails(QStringLiteral("its sample rate of %1 Hz cannot be played").arg(rate));
    if (Result<void> ready = AudioReady(); !ready)
        return ready;
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = Uint8(impl->source->Channels());
    want.samples = DeviceBufferFrames(rate);
    // With no changes allowed, SDL converts to what the hardware takes, and the queue stays in the
    // source's own format. With no callback set, samples are supplied through SDL_QueueAudio.
    impl->device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (impl->device == 0)
        return fails(QStringLiteral("No audio output: %1").arg(QString::fromUtf8(SDL_GetError())));
    m_impl = std::move(impl);
    return Result<void>::Done();
}

void MediaPlayer::SeekToStart()
{
    if (!m_impl)
        return;
    // The order matters: a running decoder could queue old samples after the clearing, or read
    // while the source rewinds.
    m_impl->StopDecoder();
    SDL_ClearQueuedAudio(m_impl->device);
    m_impl->source->Rewind();
    m_impl->framesQueued = 0;
}

void MediaPlayer::Play()
{
    if (!m_impl)
        return;
    // A thread that ran to the end stays joinable, so playing again needs SeekToStart first.
    if (!m_impl->decoder.joinable())
        m_impl->StartDecoder();
    SDL_PauseAudioDevice(m_impl->device, 0);
}

void MediaPlayer::Pause()
{
    if (m_impl)
        SDL_PauseAudioDevice(m_impl->device, 1);
}

void MediaPlayer::Resume()
{
    if (m_impl)
        SDL_PauseAudioDevice(m_impl->device, 0);
}

void MediaPlayer::Stop()
{
    m_impl.reset();
}

int64_t MediaPlayer::LengthMs() const
{
    if (!m_impl || m_impl->source->Rate() <= 0)
        return 0;
    return m_impl->source->Frames() * 1000 / m_impl->source->Rate();
}

int64_t MediaPlayer::PositionMs() const
{
    if (!m_impl || m_impl->source->Rate() <= 0)
        return 0;
    const int64_t waiting = SDL_GetQueuedAudioSize(m_impl->device) / Uint32(m_impl->BytesPerFrame());
    // With 44100 frames queued and 22050 waiting at 44100 Hz, the position is 500 ms. A chunk
    // enters SDL's queue before it is counted, so the difference can briefly be negative, hence
    // the floor of 0.
    return std::max<int64_t>(m_impl->framesQueued - waiting, 0) * 1000 / m_impl->source->Rate();
}

bool MediaPlayer::Finished() const
{
    return !m_impl || (m_impl->sourceDone && SDL_GetQueuedAudioSize(m_impl->device) == 0);
}

}  // namespace platform
