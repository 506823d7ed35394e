/*
 * Opens a file as a stream of 16-bit samples and works out its playing time. OpenPcmSource chooses
 * between a libmpg123 decoder and a thin wrapper over AudioSourceReader, and returns the source
 * only after its Open succeeded, which the other methods depend on. ExactPlayingTime goes through
 * the same opening and divides the frame counts by the rate, without reading samples itself.
 */
#include "core/audio/pcm_source.h"

#include "core/io/source_type.h"
#include "core/audio/audio_source_reader.h"
#include "core/audio/mpg123_file.h"

#include <mpg123.h>

#include <algorithm>
#include <mutex>

namespace platform {

namespace {

// Serves every file that KindOf does not call an MP3, not just WAV.
class WavSource : public PcmSource {
public:
    Result<void> Open(const QString& path)
    {
        if (!m_reader.Open(path))
            return Result<void>::Failed(m_reader.ErrorText());
        return Result<void>::Done();
    }
    int Rate() const override { return m_reader.SampleRate(); }
    int Channels() const override { return m_reader.Channels(); }
    int64_t Frames() const override { return m_reader.Frames(); }
    int64_t Read(int16_t* buffer, int64_t frames) override { return m_reader.ReadFrames(buffer, frames); }
    bool Rewind() override { return m_reader.SeekFrame(0); }
    bool Seek(int64_t frame) override { return m_reader.SeekFrame(frame); }

private:
    AudioSourceReader m_reader;
};

class Mp3Source : public PcmSource {
public:
    ~Mp3Source() override
    {
        // Open can fail before the handle is made, which leaves nothing to close here.
        if (m_handle) {
            mpg123_close(m_handle);
            mpg123_delete(m_handle);
        }
    }
    Result<void> Open(const QString& path, int64_t streamEnd)
    {
        if (!m_file.Open(path, streamEnd))
            return Result<void>::Failed(QStringLiteral("it cannot be opened"));
        static std::once_flag once;
        // The library's setup is run once for the whole process, even when several threads open
        // their first MP3 together.
        std::call_once(once, [] { mpg123_init(); });
        int code = MPG123_OK;
        m_handle = mpg123_new(nullptr, &code);
        if (!m_handle)
            return Result<void>::Failed(QString::fromUtf8(mpg123_plain_strerror(code)));
        mpg123_param(m_handle, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
        long rate = 0;
        int encoding = 0;
        if (!m_file.OpenIn(m_handle) || mpg123_getformat(m_handle, &rate, &m_channels, &encoding) != MPG123_OK || rate <= 0) {
            const QString error = QString::fromUtf8(mpg123_strerror(m_handle));
            return Result<void>::Failed(error.isEmpty() || rate <= 0 ? QStringLiteral("no MP3 audio found") : error);
        }
        m_rate = int(rate);
        // Clearing the accepted formats and then allowing just this one keeps the output at the
        // rate, channel count and 16-bit samples found at the start, which the arithmetic in Read
        // relies on.
        mpg123_format_none(m_handle);
        mpg123_format(m_handle, rate, m_channels, MPG123_ENC_SIGNED_16);
        // Scanning goes through all the frames, so the length asked for next is counted and not
        // estimated; it has to come first.
        mpg123_scan(m_handle);
        m_frames = mpg123_length(m_handle);
        // A delay still negative means no encoder header gave one. The slack is then 2304 frames
        // for MPEG 1, about 0.052 seconds at 44100 Hz, and 1152 for the lower-rate versions.
        long delay = -1;
        mpg123_frameinfo info{};
        if (mpg123_getstate(m_handle, MPG123_ENC_DELAY, &delay, nullptr) == MPG123_OK && delay < 0
            && mpg123_info(m_handle, &info) == MPG123_OK)
            m_slack = 2
                      * (info.version == MPG123_1_0 ? 1152
                                                    : 576);  // a delay and a padding of a frame each, at most
        return Result<void>::Done();
    }
    int64_t SlackFrames() const override { return m_slack; }
    int Rate() const override { return m_rate; }
    int Channels() const override { return m_channels; }
    // A failed length query is negative and becomes 0, which ExactPlayingTime reports as no audio.
    int64_t Frames() const override { return m_frames > 0 ? m_frames : 0; }
    int64_t Read(int16_t* buffer, int64_t frames) override
    {
        size_t done = 0;
        int ret;
        // The format was fixed at opening; a format notice carries no samples, so read on.
        do
            ret = mpg123_read(m_handle, buffer, size_t(frames * m_channels) * 2, &done);
        while (ret == MPG123_NEW_FORMAT && done == 0);
        // Samples that arrive together with an end or error status are still delivered; the status
        // counts only when a call brings none. Running out of input is treated as a normal end.
        if (done == 0 && ret != MPG123_OK)
            return ret == MPG123_DONE || ret == MPG123_NEED_MORE ? 0 : -1;
        // Bytes become samples, then frames: 4608 bytes of stereo are 2304 samples, or 1152
        // frames.
        return int64_t(done / 2) / m_channels;
    }
    bool Rewind() override { return mpg123_seek(m_handle, 0, SEEK_SET) >= 0; }
    // Sample-exact: the stream was scanned at opening.
    bool Seek(int64_t frame) override { return mpg123_seek(m_handle, off_t(frame), SEEK_SET) == off_t(frame); }

private:
    Mpg123File m_file;  // read by the handle, which the destructor deletes first
    mpg123_handle* m_handle = nullptr;
    int m_rate = 0;
    int m_channels = 0;
    off_t m_frames = 0;
    int64_t m_slack = 0;
};

}  // namespace

Result<std::unique_ptr<PcmSource>> OpenPcmSource(const QString& path, int64_t mp3StreamEnd)
{
    using Opened = Result<std::unique_ptr<PcmSource>>;
    if (KindOf(path) == SourceType::Mp3) {
        auto mp3 = std::make_unique<Mp3Source>();
        if (const Result<void> opened = mp3->Open(path, mp3StreamEnd); !opened)
            return Opened::Failed(opened.Reason());
        return std::unique_ptr<PcmSource>(std::move(mp3));
    }
    auto wav = std::make_unique<WavSource>();
    if (const Result<void> opened = wav->Open(path); !opened)
        return Opened::Failed(opened.Reason());
    return std::unique_ptr<PcmSource>(std::move(wav));
}

Result<PlayingTime> ExactPlayingTime(const QString& path, int64_t mp3StreamEnd)
{
    const Result<std::unique_ptr<PcmSource>> opened = OpenPcmSource(path, mp3StreamEnd);
    if (!opened)
        return Result<PlayingTime>::Failed(opened.Reason());
    const PcmSource& source = **opened;
    // Checking the rate here also keeps the divisions below from dividing by zero.
    if (source.Rate() <= 0 || source.Frames() <= 0)
        return Result<PlayingTime>::Failed(QStringLiteral("it holds no audio"));
    return PlayingTime{double(source.Frames()) / source.Rate(), double(source.SlackFrames()) / source.Rate()};
}

}  // namespace platform
