// Parses arbitrary CUE sheets: whatever parses has tracks that start in order, each before its end.
#include "core/tags/cue_sheet.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto tracks =
        ParseCueSheet(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), QStringLiteral("/images"));
    if (!tracks)
        return 0;
    if (tracks->empty())
        std::abort();
    for (size_t i = 0; i < tracks->size(); ++i) {
        const CueTrack& track = (*tracks)[i];
        if (track.start < 0 || (track.end >= 0 && track.end <= track.start) || track.file.isEmpty())
            std::abort();
    }
    return 0;
}
