// Runs the WAV to MP3 conversion (libsndfile's reading, the encoder layer, the output file) over
// arbitrary file contents.
#include "engine/transcoder.h"
#include "fuzz_input.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceMessages();
    const QString source = fuzz::WriteInput(data, size, "input.wav");
    if (source.isEmpty())
        return 0;
    platform::BE_CONFIG config;
    std::memset(&config, 0, sizeof config);
    config.dwBitrate = 64;
    config.dwMaxBitrate = 128;
    config.bWriteVBRHeader = size % 2;  // both with and without the Info tag
    CTranscoder transcoder(CTranscoder::ProgressSink{});
    // A failure is an ordinary outcome here; only crashes and sanitizer reports count.
    (void)transcoder.EncodeToMp3(source, fuzz::Folder() + QStringLiteral("/output.mp3"), config);
    return 0;
}
