#pragma once

#include "core/audio/pcm_source.h"

#include <cstdint>
#include <memory>

namespace platform {

/// A part of a source, such as a track of an album image: from first to end (-1: the source's
/// end), in units of 1 ÷ perSecond seconds (a CUE sheet's are 75 a second).
struct PlayedPart {
    int64_t first = 0;
    int64_t end = -1;
    int64_t perSecond = 1;

    bool Whole() const { return first == 0 && end < 0; }
};

/// The part of source as a source of its own: it starts at the part's first frame, which is
/// also where Rewind goes, and ends at its last. Fails when the part starts past the source's
/// end or the source cannot go to its start.
Result<std::unique_ptr<PcmSource>> PartOf(std::unique_ptr<PcmSource> source, const PlayedPart& part);

}  // namespace platform
