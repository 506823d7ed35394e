// Reads arbitrary bytes as a FLAC file (in Ogg when they start like one) through our libFLAC
// reader: STREAMINFO and every metadata block, the frames to the end, and the Vorbis comments and
// pictures through the metadata reader.
#include "fuzz_input.h"
#include "core/tags/flac_tags.h"
#include "core/audio/source_decoder.h"

#include <cstring>

namespace {

// A constant subframe makes 65,535 samples of a few bytes: the frames read are bounded so that
// one input takes milliseconds, not minutes.
constexpr int64_t kMaxFrames = 1 << 22;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceMessages();
    const bool ogg = size >= 4 && std::memcmp(data, "OggS", 4) == 0;
    const QString path = fuzz::WriteInput(data, size, ogg ? "input.oga" : "input.flac");
    if (path.isEmpty())
        return 0;
    (void)platform::ReadFlacTags(path, ogg);
    const auto decoder = platform::OpenFlacDecoder(path, ogg);
    if (!decoder)
        return 0;
    fuzz::ReadToTheEnd<int32_t>(**decoder, kMaxFrames);
    return 0;
}
