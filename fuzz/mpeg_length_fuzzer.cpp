// Runs the playing-time estimate over arbitrary file contents.
#include "fuzz_input.h"
#include "core/mpeg/audio_file_scan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::WriteInput(data, size, "input.mp3");
    if (path.isEmpty())
        return 0;
    EstimateLength(path);  // reports its errors as values; none may crash or hang it
    return 0;
}
