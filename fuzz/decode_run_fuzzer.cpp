// Runs the MP3 to WAV conversion (stream check, libmpg123 behind the decoder layer, the WAV
// writer) over arbitrary file contents.
#include "core/convert/transcoder.h"
#include "fuzz_input.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::FILE* quiet = std::fopen("/dev/null", "w");
    fuzz::SilenceMessages();
    const QString source = fuzz::WriteInput(data, size, "input.mp3");
    if (source.isEmpty())
        return 0;
    Transcoder transcoder(Transcoder::ProgressSink{});
    transcoder.SetDiagnostics(quiet ? quiet : stderr);
    // A failure is an ordinary outcome here; only crashes and sanitizer reports count.
    (void)transcoder.DecodeToWav(source, fuzz::Folder() + QStringLiteral("/output.wav"));
    return 0;
}
