#include "core/audio/mp3_samples.h"

#include "core/audio/mpg123_file.h"

#include <mpg123.h>

#include <memory>
#include <mutex>
#include <vector>

namespace platform {

namespace {

struct HandleDeleter {
    void operator()(mpg123_handle* handle) const
    {
        mpg123_close(handle);
        mpg123_delete(handle);
    }
};

QString Reason(mpg123_handle* handle, const char* fallback)
{
    const QString text = QString::fromUtf8(mpg123_strerror(handle));
    return text.isEmpty() ? QString::fromLatin1(fallback) : text;
}

using Handle = std::unique_ptr<mpg123_handle, HandleDeleter>;

// A handle that decodes to float at whatever rate and channel count the stream has, so that a
// peak above full scale stays.
Result<Handle> NewFloatHandle(long flags)
{
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
    int code = MPG123_OK;
    Handle handle(mpg123_new(nullptr, &code));
    if (!handle)
        return Result<Handle>::Failed(QString::fromUtf8(mpg123_plain_strerror(code)));
    mpg123_param(handle.get(), MPG123_FLAGS, flags, 0);
    mpg123_format_none(handle.get());
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(handle.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    return handle;
}

enum class ReadEnd { NeedMore, Done };

// Hands what the handle decodes to sink until the stream ends or (fed) wants more bytes. The
// first format the stream states is kept in rate and channels (when they are 0); a stream that
// changes it fails.
Result<ReadEnd> ReadOut(mpg123_handle* handle, std::vector<float>& buffer, const Mp3SampleSink& sink, int& rate,
                        int& channels, int64_t& frames)
{
    for (;;) {
        size_t done = 0;
        const int ret = mpg123_read(handle, buffer.data(), buffer.size() * sizeof(float), &done);
        if (done > 0 && channels > 0) {
            const int64_t n = int64_t(done / sizeof(float)) / channels;
            sink(buffer.data(), n);
            frames += n;
        }
        if (ret == MPG123_DONE)
            return ReadEnd::Done;
        if (ret == MPG123_NEED_MORE)
            return ReadEnd::NeedMore;
        if (ret == MPG123_NEW_FORMAT) {
            long newRate = 0;
            int newChannels = 0;
            int encoding = 0;
            mpg123_getformat(handle, &newRate, &newChannels, &encoding);
            if (rate == 0 && channels == 0 && newRate > 0 && newChannels > 0) {
                rate = int(newRate);
                channels = newChannels;
            } else if (newRate != rate || newChannels != channels) {
                return Result<ReadEnd>::Failed(QStringLiteral("its stream changes its format"));
            }
            continue;
        }
        if (ret != MPG123_OK)
            return Result<ReadEnd>::Failed(Reason(handle, "a frame cannot be decoded"));
    }
}

}  // namespace

Result<void> DecodeMp3Samples(const QString& path, const Mp3SampleSink& sink, Mp3Samples& described)
{
    described = {};
    // Read through a buffer of our own: libmpg123 reading the file itself makes two system calls
    // a frame.
    Mpg123File file;
    if (!file.Open(path))
        return Result<void>::Failed(QStringLiteral("it cannot be opened"));
    const Result<Handle> made = NewFloatHandle(MPG123_GAPLESS | MPG123_QUIET);  // closed before the file
    if (!made)
        return Result<void>::Failed(made.Reason());
    const Handle& handle = *made;
    long rate = 0;
    int encoding = 0;
    if (!file.OpenIn(handle.get())
        || mpg123_getformat(handle.get(), &rate, &described.channels, &encoding) != MPG123_OK || rate <= 0
        || described.channels < 1)
        return Result<void>::Failed(Reason(handle.get(), "no MP3 audio found"));
    described.rate = int(rate);
    long delay = -1;
    mpg123_frameinfo info{};
    if (mpg123_getstate(handle.get(), MPG123_ENC_DELAY, &delay, nullptr) == MPG123_OK && delay < 0
        && mpg123_info(handle.get(), &info) == MPG123_OK)
        described.slackFrames = 2 * (info.version == MPG123_1_0 ? 1152 : 576);  // a frame each, at most

    // A few frames at a time: big enough that the calls cost nothing, small enough for the cache.
    std::vector<float> buffer(size_t(1152 * 8 * described.channels));
    const Result<ReadEnd> read = ReadOut(handle.get(), buffer, sink, described.rate, described.channels, described.frames);
    if (!read)
        return Result<void>::Failed(read.Reason());
    if (*read != ReadEnd::Done)  // not met: libmpg123 reading a file itself never asks for more
        return Result<void>::Failed({});
    if (described.frames == 0)
        return Result<void>::Failed(QStringLiteral("it holds no audio"));
    return Result<void>::Done();
}

void Mp3StreamDecoder::Deleter::operator()(mpg123_handle_struct* handle) const
{
    HandleDeleter{}(handle);
}

// Nothing is read ahead of a frame to confirm it: the stream is one the program is writing, and
// its last frame must come out without a next one after it.
Mp3StreamDecoder::Mp3StreamDecoder() : m_buffer(size_t(1152 * 8 * 2))
{
    if (Result<Handle> made = NewFloatHandle(MPG123_QUIET | MPG123_NO_READAHEAD))
        m_handle.reset(made->release());
    if (m_handle && mpg123_open_feed(m_handle.get()) != MPG123_OK)
        m_handle.reset();
}

Mp3StreamDecoder::~Mp3StreamDecoder() = default;

Result<void> Mp3StreamDecoder::Feed(std::span<const uint8_t> bytes, const Mp3SampleSink& sink)
{
    if (!m_handle || m_failed)
        return Result<void>::Failed(m_handle ? QStringLiteral("a frame cannot be decoded")
                                             : QStringLiteral("no MP3 decoder can be made"));
    if (!bytes.empty() && mpg123_feed(m_handle.get(), bytes.data(), bytes.size()) != MPG123_OK) {
        m_failed = true;
        return Result<void>::Failed(Reason(m_handle.get(), "there is not enough memory"));
    }
    const Result<ReadEnd> read = ReadOut(m_handle.get(), m_buffer, sink, m_rate, m_channels, m_frames);
    m_failed = !read;
    if (!read)
        return Result<void>::Failed(read.Reason());
    return Result<void>::Done();
}

}  // namespace platform
