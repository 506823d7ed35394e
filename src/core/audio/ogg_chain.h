#pragma once

#include "core/base/result.h"

#include <QString>

#include <optional>
#include <vector>

namespace platform {

// Ogg Vorbis and Opus files read by their own libraries (libvorbisfile, libopusfile), apart from
// libsndfile, which reads only the first of the streams a chained file holds one after another
// (two files joined with cat, a radio recording whose stream changed).

/// Whether the file starts as an Ogg file does ("OggS").
bool IsOggFile(const QString& path);

/// One logical stream of an Ogg file.
struct OggLink {
    int rate = 0;  // the rate it was made at (an Opus stream's input rate, 48 kHz when unknown)
    int channels = 0;
};

/// The links of an Ogg Vorbis or Opus file in playing order, one for an ordinary file; fails,
/// saying why, when it is neither or cannot be read.
Result<std::vector<OggLink>> OggLinks(const QString& path);

/// The playing time in seconds of every link together, by decoding each to its last sample at
/// its own rate; fails, saying why, when it cannot be decoded to its end.
Result<double> DecodedOggSeconds(const QString& path);

/// "2 streams one after another (44100 Hz stereo, then 22050 Hz mono)".
QString ChainText(const std::vector<OggLink>& links);

}  // namespace platform
