// Runs the WAV to MP3 conversion (libsndfile's reading, the encoder layer, the output file) over
// arbitrary file contents.
#include "core/convert/transcoder.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SilenceMessages();
    const QString source = fuzz::WriteInput(data, size, "input.wav");
    if (source.isEmpty())
        return 0;
    EncoderSettings config;
    config.mode = platform::ChannelMode::Stereo;
    config.bitRate = 64;
    config.maxBitRate = 128;
    config.vbr = int32_t(size % 2);  // both constant and variable bit rates
    Transcoder transcoder(Transcoder::ProgressSink{});
    // A failure is an ordinary outcome here; only crashes and sanitizer reports count.
    (void)transcoder.EncodeToMp3(source, fuzz::Folder() + QStringLiteral("/output.mp3"), config);
    return 0;
}
