#include "madx.h"

#include <mpg123.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

// How much input one request asks for: enough for several frames, within the input buffer.
constexpr uint32_t kRequestBytes = 16384;

void InitLibraryOnce()
{
    static std::once_flag once;
    // Before libmpg123 1.27 this must run once per process; later it does nothing.
    std::call_once(once, [] { mpg123_init(); });
}

void SetMessage(DecoderStatus* status, const char* text)
{
    std::snprintf(status->Message, sizeof status->Message, "%s", text ? text : "");
}

}  // namespace

struct MadxState::Decoder {
    struct Closer {
        void operator()(mpg123_handle* h) const { mpg123_delete(h); }
    };
    std::unique_ptr<mpg123_handle, Closer> handle;
    uint32_t outputFill = 0;     // PCM bytes already in the caller's output buffer
    bool awaitingInput = false;  // the last call asked for input
    bool endOfInput = false;
    bool foreignRate = false;  // the frames being decoded are not at the stream's rate
};

MadxState::MadxState() = default;
MadxState::~MadxState() = default;

int madx_init(uint8_t* /*output*/, MadxState* state)
{
    InitLibraryOnce();
    state->SampleRate = 0;
    state->decoder = std::make_unique<MadxState::Decoder>();
    int error = MPG123_OK;
    state->decoder->handle.reset(mpg123_new(nullptr, &error));
    mpg123_handle* mh = state->decoder->handle.get();
    if (!mh)
        return -1;
    mpg123_param(mh, MPG123_FLAGS, MPG123_FORCE_STEREO | MPG123_GAPLESS | MPG123_QUIET, 0);
    mpg123_param(mh, MPG123_RESYNC_LIMIT, -1, 0);  // skip garbage between frames, however long
    mpg123_format_none(mh);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(mh, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);
    return mpg123_open_feed(mh) == MPG123_OK ? 0 : -1;
}

int madx_read(uint8_t* input, uint8_t* output, MadxState* state, DecoderStatus* status)
{
    SetMessage(status, "");
    MadxState::Decoder* d = state->decoder.get();
    if (!d || !d->handle) {
        SetMessage(status, "decoder not initialised");
        return MADX_ERROR;
    }
    mpg123_handle* mh = d->handle.get();

    if (d->awaitingInput) {
        d->awaitingInput = false;
        const uint8_t* start = status->BufferStart ? status->BufferStart : input;
        if (status->ReadSize > 0 && mpg123_feed(mh, start, status->ReadSize) != MPG123_OK) {
            SetMessage(status, mpg123_strerror(mh));
            return MADX_ERROR;
        }
        d->endOfInput = status->EndOfInput != 0;
    }

    for (;;) {
        size_t done = 0;
        const int ret =
            mpg123_read(mh, output + d->outputFill, kMadxOutputBufferBytes - d->outputFill, &done);
        if (!d->foreignRate)
            d->outputFill += uint32_t(done);
        if (ret == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0, encoding = 0;
            mpg123_getformat(mh, &rate, &channels, &encoding);
            if (state->SampleRate == 0)
                state->SampleRate = uint32_t(rate);
            // Frame-like bytes in a damaged part may pass for a frame at another rate; what they
            // decode to is noise at the wrong speed and is dropped.
            d->foreignRate = uint32_t(rate) != state->SampleRate;
            continue;
        }
        if (d->outputFill == kMadxOutputBufferBytes) {
            status->WriteSize = d->outputFill;
            d->outputFill = 0;
            return MADX_BUFFER_FULL;
        }
        if (ret == MPG123_OK)
            continue;
        if (ret == MPG123_NEED_MORE && !d->endOfInput) {
            status->ReadSize = kRequestBytes;
            status->BufferStart = nullptr;
            d->awaitingInput = true;
            return MADX_MORE_INPUT;
        }
        if (ret == MPG123_NEED_MORE || ret == MPG123_DONE) {
            status->WriteSize = d->outputFill;
            d->outputFill = 0;
            return MADX_END;
        }
        SetMessage(status, mpg123_strerror(mh));
        status->WriteSize = d->outputFill;
        d->outputFill = 0;
        return MADX_ERROR;
    }
}

void madx_deinit(MadxState* state)
{
    state->decoder.reset();
}

}  // namespace platform
