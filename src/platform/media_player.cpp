/*
 * Plays an MP3 or WAV file through SDL's audio queue. Open picks a decoder by file extension,
 * checks its format and opens a device to match; Play then starts a thread that reads 16-bit
 * samples from the source and queues them about half a second ahead. The source belongs to that
 * thread while it runs, so it must be stopped before the source is rewound or destroyed. Position
 * and end of playback are worked out from the frames queued so far and the bytes SDL still holds.
 */
#include "media_player.h"

#include "wav_reader.h"

#include <QFile>

#include <SDL.h>
#include <mpg123.h>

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
    // allows 400 and gets 256. The floor of 64 frames wins at the lowest rates.
    Uint16 frames = 4096;
    while (frames > 64 && frames > rate / 20)
        frames /= 2;
    return frames;
}

// A decoded source of 16-bit interleaved samples.
class PcmSource {
public:
    virtual ~PcmSource() = default;
    virtual int Rate() const = 0;
    virtual int Channels() const = 0;
    virtual int64_t Frames() const = 0;
    virtual int64_t Read(int16_t* buffer, int64_t frames) = 0;  // 0 at the end, < 0 on error
    virtual bool Rewind() = 0;
};

class WavSource : public PcmSource {
public:
    bool Open(const QString& path, QString& error)
    {
        if (!m_reader.Open(path)) {
            error = m_reader.ErrorText();
            return false;
        }
        return true;
    }
    int Rate() const override { return m_reader.SampleRate(); }
    int Channels() const override { return m_reader.Channels(); }
    int64_t Frames() const override { return m_reader.Frames(); }
    int64_t Read(int16_t* buffer, int64_t frames) override { return m_reader.ReadFrames(buffer, frames); }
    bool Rewind() override { return m_reader.SeekFrame(0); }

private:
    WavReader m_reader;
};

class Mp3Source : public PcmSource {
public:
    ~Mp3Source() override
    {
        // Open leaves the handle set when it fails after creating it, so this also cleans up after
        // a failed opening.
        if (m_handle) {
            mpg123_close(m_handle);
            mpg123_delete(m_handle);
        }
    }
    bool Open(const QString& path, QString& error)
    {
        static std::once_flag once;
        std::call_once(once, [] { mpg123_init(); });
        int code = MPG123_OK;
        m_handle = mpg123_new(nullptr, &code);
        if (!m_handle) {
            error = QString::fromUtf8(mpg123_plain_strerror(code));
            return false;
        }
        mpg123_param(m_handle, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
        long rate = 0;
        int encoding = 0;
        if (mpg123_open(m_handle, QFile::encodeName(path).constData()) != MPG123_OK
            || mpg123_getformat(m_handle, &rate, &m_channels, &encoding) != MPG123_OK || rate <= 0) {
            error = QString::fromUtf8(mpg123_strerror(m_handle));
            if (error.isEmpty() || rate <= 0)
                error = QStringLiteral("no MP3 audio found");
            return false;
        }
        m_rate = int(rate);
        // Allows a single output format, 16-bit at the rate and channel count just found, because
        // the device is opened for exactly that.
        mpg123_format_none(m_handle);
        mpg123_format(m_handle, rate, m_channels, MPG123_ENC_SIGNED_16);
        // Goes through the whole file so that the length below is counted rather than estimated;
        // it has to come before mpg123_length.
        mpg123_scan(m_handle);
        m_frames = mpg123_length(m_handle);
        return true;
    }
    int Rate() const override { return m_rate; }
    int Channels() const override { return m_channels; }
    // mpg123_length gives a negative value when it fails; that is reported as length 0.
    int64_t Frames() const override { return m_frames > 0 ? m_frames : 0; }
    int64_t Read(int16_t* buffer, int64_t frames) override
    {
        size_t done = 0;
        int ret;
        // The format was fixed at opening; a format notice carries no samples, so read on.
        do
            ret = mpg123_read(m_handle, buffer, size_t(frames * m_channels) * 2, &done);
        while (ret == MPG123_NEW_FORMAT && done == 0);
        // Samples that arrive together with an end or error status are still returned; the status
        // counts only once a call brings none. A file that stops in mid-frame asks for more input
        // and is treated as ended.
        if (done == 0 && ret != MPG123_OK)
            return ret == MPG123_DONE || ret == MPG123_NEED_MORE ? 0 : -1;
        return int64_t(done / 2) / m_channels;
    }
    bool Rewind() override { return mpg123_seek(m_handle, 0, SEEK_SET) >= 0; }

private:
    mpg123_handle* m_handle = nullptr;
    int m_rate = 0;
    int m_channels = 0;
    off_t m_frames = 0;
};

bool AudioReady(QString& error)
{
    static std::once_flag once;
    static bool ready = false;
    static QString failure;
    // Runs once per process, and its outcome is kept: after a failure each later call reports the
    // same text without trying again.
    std::call_once(once, [] {
        // The programs handle SIGTERM and SIGINT themselves (a logout must still close them).
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        ready = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (!ready)
            failure = QString::fromUtf8(SDL_GetError());
    });
    if (!ready)
        error = QStringLiteral("No audio output: %1").arg(failure);
    return ready;
}

}  // namespace

// What one open file needs for playing. The decoder thread and the player's callers share the
// three atomics; the source's rate and channel count do not change after opening, so they may be
// read while the thread runs.
struct MediaPlayer::Impl {
    std::unique_ptr<PcmSource> source;
    SDL_AudioDeviceID device = 0;
    std::thread decoder;
    std::atomic_bool stopDecoding{false};
    std::atomic_bool sourceDone{false};
    std::atomic<int64_t> framesQueued{0};

    ~Impl()
    {
        // The thread uses both the device and the source, so it must have ended before either goes
        // away.
        StopDecoder();
        if (device)
            SDL_CloseAudioDevice(device);
    }

    int BytesPerFrame() const { return source->Channels() * 2; }

    void StopDecoder()
    {
        // The wait is short: the thread checks the flag after each chunk or 10 ms sleep. The flag
        // is cleared only after the join, or the thread could miss it, and it must be clear for
        // the next thread to run.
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
            // In bytes: 44100 Hz stereo gives 22050 frames of 4 bytes, 88200 in all.
            const Uint32 ahead = Uint32(source->Rate() / 2 * BytesPerFrame());
            while (!stopDecoding) {
                if (SDL_GetQueuedAudioSize(device) > ahead) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    continue;
                }
                const int64_t n = source->Read(buffer.data(), kChunkFrames);
                // A read error ends playback just as the end of the file does; what is already
                // queued still plays.
                if (n <= 0)
                    break;
                SDL_QueueAudio(device, buffer.data(), Uint32(n * BytesPerFrame()));
                framesQueued += n;
            }
            // Set after the last samples were queued, which Finished relies on. A requested stop
            // sets it too, and StartDecoder clears it.
            sourceDone = true;
        });
    }
};

MediaPlayer::MediaPlayer() = default;

MediaPlayer::~MediaPlayer() = default;

bool MediaPlayer::Open(const QString& path)
{
    // The previous file is given up first, so after a failed Open nothing is loaded. The new Impl
    // stays local until everything has succeeded, and an early return destroys it.
    m_impl.reset();
    auto impl = std::make_unique<Impl>();
    if (path.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive)) {
        auto mp3 = std::make_unique<Mp3Source>();
        if (!mp3->Open(path, m_error))
            return false;
        impl->source = std::move(mp3);
    } else {
        auto wav = std::make_unique<WavSource>();
        if (!wav->Open(path, m_error))
            return false;
        impl->source = std::move(wav);
    }
    // Checked before the count is narrowed to Uint8 for the device.
    if (impl->source->Channels() < 1 || impl->source->Channels() > 8) {
        m_error = QStringLiteral("unsupported channel count");
        return false;
    }
    const int rate = impl->source->Rate();
    if (rate < kMinPlayableRate || rate > kMaxPlayableRate) {
        m_error = QStringLiteral("its sample rate of %1 Hz cannot be played").arg(rate);
        return false;
    }
    if (!AudioReady(m_error))
        return false;
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = Uint8(impl->source->Channels());
    want.samples = DeviceBufferFrames(rate);
    // Without a callback in the spec, SDL takes samples from its queue. Allowing no changes makes
    // SDL convert for the hardware, so the format queued stays the one asked for. The device opens
    // paused until Play.
    impl->device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (impl->device == 0) {
        m_error = QStringLiteral("No audio output: %1").arg(QString::fromUtf8(SDL_GetError()));
        return false;
    }
    m_impl = std::move(impl);
    return true;
}

void MediaPlayer::SeekToStart()
{
    if (!m_impl)
        return;
    // The thread has to stop first, or it could queue old samples after the clearing and read
    // while the source is rewound. It is not started again here; Play does that.
    m_impl->StopDecoder();
    SDL_ClearQueuedAudio(m_impl->device);
    m_impl->source->Rewind();
    m_impl->framesQueued = 0;
}

void MediaPlayer::Play()
{
    if (!m_impl)
        return;
    // A thread that has reached the end stays joinable until it is joined, so playing again from
    // the end needs SeekToStart first.
    if (!m_impl->decoder.joinable())
        m_impl->StartDecoder();
    SDL_PauseAudioDevice(m_impl->device, 0);
}

void MediaPlayer::Pause()
{
    // Only the device stops; the decoder goes on until its half second is queued, then idles.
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
    // Closes the device and the file as well, so playing again needs a new Open.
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
    // Frames queued less frames still waiting: with 44100 queued at 44100 Hz stereo and 88200
    // bytes left, 22050 frames have gone out, which is 500 ms. Samples already handed to the
    // device count as played.
    const int64_t waiting = SDL_GetQueuedAudioSize(m_impl->device) / Uint32(m_impl->BytesPerFrame());
    return std::max<int64_t>(m_impl->framesQueued - waiting, 0) * 1000 / m_impl->source->Rate();
}

bool MediaPlayer::Finished() const
{
    // An empty queue alone may only mean that the decoder has fallen behind. sourceDone is read
    // first, so nothing can be queued between the two checks.
    return !m_impl || (m_impl->sourceDone && SDL_GetQueuedAudioSize(m_impl->device) == 0);
}

}  // namespace platform
