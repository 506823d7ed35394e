// Reads arbitrary bytes as an Ogg Opus file through our libopusfile reader: the headers, the
// pre-skip and gain, every packet to the end, and a rewind.
#include "fuzz_input.h"
#include "core/audio/source_decoder.h"


namespace {

constexpr int64_t kMaxFrames = 1 << 22;  // bounds one input's time

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceMessages();
    const QString path = fuzz::WriteInput(data, size, "input.opus");
    if (path.isEmpty())
        return 0;
    const auto decoder = platform::OpenOpusDecoder(path);
    if (!decoder)
        return 0;
    fuzz::ReadToTheEnd<float>(**decoder, kMaxFrames);
    return 0;
}
