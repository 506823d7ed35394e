#pragma once

#include <cstdint>
#include <memory>

namespace platform {

// The MP3 decoder's three entry points, implemented over libmpg123's feed interface. The
// decoder asks for input through DecoderStatus and always delivers 16-bit little-endian stereo
// (a mono stream is duplicated to both channels) at the stream's own rate. libmpg123's gapless
// handling stays on, so a file with an encoder-delay tag decodes to exactly the encoded samples.
// Frames at a rate other than the first frame's are dropped (the caller refuses files that
// really change their rate).

constexpr uint32_t kMadxInputBufferBytes = 46088;
constexpr uint32_t kMadxOutputBufferBytes = 9216;

/// Results of madx_read.
enum MadxResult : int {
    MADX_ERROR = 0,        // unrecoverable: the stream cannot go on
    MADX_MORE_INPUT = 1,   // fill ReadSize bytes at BufferStart (the input buffer's start when null)
    MADX_BUFFER_FULL = 2,  // WriteSize bytes wait at the start of the output buffer
    MADX_END = 3,          // the last WriteSize bytes wait at the start of the output buffer
};

struct DecoderStatus {
    char Message[256];    // NUL-terminated, empty when there is nothing to say
    uint32_t WriteSize;   // PCM bytes ready at the start of the output buffer
    uint32_t EndOfInput;  // set by the caller when the source could not fill a request
    uint32_t ReadSize;    // bytes wanted; the caller lowers it to what it read
    uint32_t Reserved;
    uint8_t* BufferStart;  // where the wanted bytes go; null: the start of the input buffer
};

/// The decoder's state; the caller only reads SampleRate after decoding.
struct MadxState {
    MadxState();
    ~MadxState();
    MadxState(const MadxState&) = delete;
    MadxState& operator=(const MadxState&) = delete;

    uint32_t SampleRate = 0;  // rate of the PCM produced, 0 until a frame was decoded

    struct Decoder;
    std::unique_ptr<Decoder> decoder;
};

/// Prepares state for a new stream. Returns 0 on success.
int madx_init(uint8_t* output, MadxState* state);
/// One step of the decoding protocol; see MadxResult.
int madx_read(uint8_t* input, uint8_t* output, MadxState* state, DecoderStatus* status);
/// Releases the decoder.
void madx_deinit(MadxState* state);

}  // namespace platform
