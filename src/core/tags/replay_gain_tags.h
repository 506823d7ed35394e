#pragma once

#include "core/tags/id3v2_render.h"
#include "core/audio/loudness.h"
#include "core/base/result.h"
#include "core/io/output_file.h"

#include <QByteArray>
#include <QString>

#include <optional>

/// The ReplayGain values to put into an MP3's ID3v2 tag (TXXX frames REPLAYGAIN_TRACK_GAIN,
/// _TRACK_PEAK, _ALBUM_GAIN, _ALBUM_PEAK).
struct ReplayGainTags {
    std::optional<ReplayGainValue> track;
    std::optional<ReplayGainValue> album;
};

/// What becomes of the ReplayGain frames a tag holds already.
enum class OtherReplayGain {
    Drop,       // they are replaced as a whole
    DropTrack,  // the track's go (it is measured anew), the album's stay unless given
    Keep,       // only the values given are replaced
};

/// Room left in a tag written before its track's loudness is known: enough for the four
/// ReplayGain frames, so that they can be filled in without moving the audio.
inline constexpr qint64 kReplayGainRoom = 1024;

/// An ID3v2 tag of exactly size bytes (header, frames, zero padding) holding the frames of tag
/// (an ID3v2 tag's bytes, kept in its version; empty for none, then a newVersion tag) with the
/// given ReplayGain values; size 0 takes the frames' own size and kReplayGainRoom. Empty when the
/// frames do not fit or tag is no ID3v2.3 or 2.4 tag this program can rewrite (no
/// unsynchronisation, extended header or footer).
QByteArray Id3v2WithReplayGain(const QByteArray& tag, const ReplayGainTags& values, OtherReplayGain others,
                               qint64 size = 0, Id3v2Version newVersion = Id3v2Version::V24);

/// Puts values into the ID3v2 tag at the start of an output still being written (under its
/// temporary name, before its rename), within the tag's own size: no byte after the tag is
/// written; the output's commit makes it durable. Fails with the reason when it cannot.
Result<void> WriteReplayGainInto(const platform::OutputFile& out, const ReplayGainTags& values,
                                 OtherReplayGain others);
