#pragma once

#include "core/base/result.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace platform {

/// One MP3 stream decoded with libmpg123, fed by the caller: always 16-bit little-endian stereo
/// (a mono stream is duplicated to both channels) at the stream's own rate. Gapless handling is
/// on, so a file with an encoder-delay tag decodes to exactly the encoded samples. Frames at a
/// rate other than the first frame's are dropped (the caller refuses files that really change
/// their rate). Move-only; the library's state goes with it.
class Mp3Decoder {
public:
    /// How many bytes each Feed is best given.
    static constexpr uint32_t kInputBytes = 16384;
    /// How many PCM bytes wait in Pcm() when Next says Output.
    static constexpr uint32_t kOutputBytes = 9216;

    enum class Step {
        NeedInput,  // Feed the stream's next bytes
        Output,     // kOutputBytes wait in Pcm()
        End,        // the stream is through; its last bytes wait in Pcm()
    };

    /// A decoder for a new stream, or why there is none.
    static Result<Mp3Decoder> Open();

    Mp3Decoder(Mp3Decoder&&) noexcept;
    Mp3Decoder& operator=(Mp3Decoder&&) noexcept;
    ~Mp3Decoder();

    /// Decodes on until there is something to say. A failure is the stream being unusable from
    /// there on, in the library's words; what was decoded before it waits in Pcm().
    Result<Step> Next();
    /// The samples the last Next (or failed Feed) handed over.
    std::span<const uint8_t> Pcm() const;
    /// Hands over the stream's next bytes; last: nothing follows them (n may then be 0). A
    /// failure leaves what was decoded before it in Pcm().
    Result<void> Feed(const uint8_t* data, size_t n, bool last);
    /// The rate of the PCM produced, 0 until a frame was decoded.
    uint32_t SampleRate() const;

private:
    struct State;
    explicit Mp3Decoder(std::unique_ptr<State> state);

    std::unique_ptr<State> m_state;
};

}  // namespace platform
