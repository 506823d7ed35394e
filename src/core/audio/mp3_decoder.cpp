#include "core/audio/mp3_decoder.h"

#include <mpg123.h>

#include <mutex>
#include <vector>

namespace platform {

namespace {

void InitLibraryOnce()
{
    static std::once_flag once;
    // Before libmpg123 1.27 this must run once per process; later it does nothing.
    std::call_once(once, [] { mpg123_init(); });
}

}  // namespace

struct Mp3Decoder::State {
    struct Closer {
        void operator()(mpg123_handle* h) const { mpg123_delete(h); }
    };
    std::unique_ptr<mpg123_handle, Closer> handle;
    std::vector<uint8_t> output = std::vector<uint8_t>(kOutputBytes);
    uint32_t fill = 0;   // PCM bytes gathered towards the next Output
    uint32_t ready = 0;  // PCM bytes handed over at the start of output
    uint32_t sampleRate = 0;
    bool endOfInput = false;
    bool foreignRate = false;  // the frames being decoded are not at the stream's rate

    // What was gathered is handed over.
    void HandOver()
    {
        ready = fill;
        fill = 0;
    }
    QString Reason() const { return QString::fromUtf8(mpg123_strerror(handle.get())); }
};

Result<Mp3Decoder> Mp3Decoder::Open()
{
    InitLibraryOnce();
    auto state = std::make_unique<State>();
    int error = MPG123_OK;
    state->handle.reset(mpg123_new(nullptr, &error));
    mpg123_handle* mh = state->handle.get();
    if (!mh)
        return Result<Mp3Decoder>::Failed(QString::fromUtf8(mpg123_plain_strerror(error)));
    mpg123_param(mh, MPG123_FLAGS, MPG123_FORCE_STEREO | MPG123_GAPLESS | MPG123_QUIET, 0);
    mpg123_param(mh, MPG123_RESYNC_LIMIT, -1, 0);  // skip garbage between frames, however long
    mpg123_format_none(mh);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(mh, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open_feed(mh) != MPG123_OK)
        return Result<Mp3Decoder>::Failed(state->Reason());
    return Mp3Decoder(std::move(state));
}

Mp3Decoder::Mp3Decoder(std::unique_ptr<State> state) : m_state(std::move(state)) {}
Mp3Decoder::Mp3Decoder(Mp3Decoder&&) noexcept = default;
Mp3Decoder& Mp3Decoder::operator=(Mp3Decoder&&) noexcept = default;
Mp3Decoder::~Mp3Decoder() = default;

Result<Mp3Decoder::Step> Mp3Decoder::Next()
{
    State& d = *m_state;
    mpg123_handle* mh = d.handle.get();
    d.ready = 0;
    for (;;) {
        size_t done = 0;
        const int ret = mpg123_read(mh, d.output.data() + d.fill, kOutputBytes - d.fill, &done);
        if (!d.foreignRate)
            d.fill += uint32_t(done);
        if (ret == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(mh, &rate, &channels, &encoding);
            if (d.sampleRate == 0)
                d.sampleRate = uint32_t(rate);
            // Frame-like bytes in a damaged part may pass for a frame at another rate; what they
            // decode to is noise at the wrong speed and is dropped.
            d.foreignRate = uint32_t(rate) != d.sampleRate;
            continue;
        }
        if (d.fill == kOutputBytes) {
            d.HandOver();
            return Step::Output;
        }
        if (ret == MPG123_OK)
            continue;
        if (ret == MPG123_NEED_MORE && !d.endOfInput)
            return Step::NeedInput;
        d.HandOver();
        if (ret == MPG123_NEED_MORE || ret == MPG123_DONE)
            return Step::End;
        return Result<Step>::Failed(d.Reason());
    }
}

std::span<const uint8_t> Mp3Decoder::Pcm() const
{
    return {m_state->output.data(), m_state->ready};
}

Result<void> Mp3Decoder::Feed(const uint8_t* data, size_t n, bool last)
{
    State& d = *m_state;
    d.ready = 0;
    if (n > 0 && mpg123_feed(d.handle.get(), data, n) != MPG123_OK) {
        d.HandOver();
        return Result<void>::Failed(d.Reason());
    }
    d.endOfInput = last;
    return {};
}

uint32_t Mp3Decoder::SampleRate() const
{
    return m_state->sampleRate;
}

}  // namespace platform
