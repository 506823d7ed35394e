#pragma once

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

/// The links of an Ogg Vorbis or Opus file in playing order, one for an ordinary file; nothing,
/// with the reason in error, when it is neither or cannot be read.
std::optional<std::vector<OggLink>> OggLinks(const QString& path, QString& error);

/// The playing time in seconds of every link together, by decoding each to its last sample at
/// its own rate; nothing, with the reason in error, when it cannot be decoded to its end.
std::optional<double> DecodedOggSeconds(const QString& path, QString& error);

/// "2 streams one after another (44100 Hz stereo, then 22050 Hz mono)".
QString ChainText(const std::vector<OggLink>& links);

}  // namespace platform
