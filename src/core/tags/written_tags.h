#pragma once

#include "core/base/conversion.h"
#include "core/audio/loudness.h"
#include "core/tags/tag_transfer.h"
#include "core/base/result.h"

#include <QString>

#include <optional>

/// Puts the carried tags and the cover into a written FLAC (Vorbis comments, a PICTURE block),
/// Ogg Vorbis or Opus file (Vorbis comments, METADATA_BLOCK_PICTURE) or WAV file (LIST/INFO and
/// an id3 chunk), with the gain measured on that file: REPLAYGAIN_TRACK_GAIN and _PEAK, or for
/// Opus R128_TRACK_GAIN alone. Gains the source carried describe the source, not this file, and
/// are left out. Done, or why not.
Result<void> WriteTagsInto(const QString& path, Conversion conversion, CarriedTags tags,
                      const std::optional<ReplayGainValue>& gain);

/// Adds an album's gain to a written FLAC, Ogg Vorbis or Opus file (REPLAYGAIN_ALBUM_GAIN and
/// _PEAK, or for Opus R128_ALBUM_GAIN alone). Nothing when the file is none of those (an MP3's
/// tag is rewritten in place instead): false; true once written; or why it could not be.
Result<bool> WriteAlbumGainInto(const QString& path, const ReplayGainValue& album);

/// An R128_TRACK_GAIN value: the gain to -23 LUFS in steps of 1/256 dB, as a decimal integer.
QString R128GainText(double replayGain);
