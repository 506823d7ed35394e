#include "core/audio/mp3_samples.h"

#include <QFile>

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

}  // namespace

bool DecodeMp3Samples(const QString& path, const std::function<void(const float* samples, int64_t frames)>& sink,
                      Mp3Samples& described, QString& error)
{
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
    described = {};
    int code = MPG123_OK;
    const std::unique_ptr<mpg123_handle, HandleDeleter> handle(mpg123_new(nullptr, &code));
    if (!handle) {
        error = QString::fromUtf8(mpg123_plain_strerror(code));
        return false;
    }
    mpg123_param(handle.get(), MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0);
    // Float at whatever rate and channel count the stream has: a peak above full scale stays.
    mpg123_format_none(handle.get());
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(handle.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
    long rate = 0;
    int encoding = 0;
    if (mpg123_open(handle.get(), QFile::encodeName(path).constData()) != MPG123_OK
        || mpg123_getformat(handle.get(), &rate, &described.channels, &encoding) != MPG123_OK || rate <= 0
        || described.channels < 1) {
        error = Reason(handle.get(), "no MP3 audio found");
        return false;
    }
    described.rate = int(rate);
    long delay = -1;
    mpg123_frameinfo info{};
    if (mpg123_getstate(handle.get(), MPG123_ENC_DELAY, &delay, nullptr) == MPG123_OK && delay < 0
        && mpg123_info(handle.get(), &info) == MPG123_OK)
        described.slackFrames = 2 * (info.version == MPG123_1_0 ? 1152 : 576);  // a frame each, at most

    // A few frames at a time: big enough that the calls cost nothing, small enough for the cache.
    std::vector<float> buffer(size_t(1152 * 8 * described.channels));
    for (;;) {
        size_t done = 0;
        const int ret = mpg123_read(handle.get(), buffer.data(), buffer.size() * sizeof(float), &done);
        const int64_t frames = int64_t(done / sizeof(float)) / described.channels;
        if (frames > 0) {
            sink(buffer.data(), frames);
            described.frames += frames;
        }
        if (ret == MPG123_DONE)
            break;
        if (ret == MPG123_NEW_FORMAT) {
            long newRate = 0;
            int channels = 0;
            mpg123_getformat(handle.get(), &newRate, &channels, &encoding);
            if (newRate != rate || channels != described.channels) {
                error = QStringLiteral("its stream changes its format");
                return false;
            }
            continue;
        }
        if (ret != MPG123_OK) {
            error = Reason(handle.get(), "a frame cannot be decoded");
            return false;
        }
    }
    if (described.frames == 0) {
        error = QStringLiteral("it holds no audio");
        return false;
    }
    return true;
}

}  // namespace platform
