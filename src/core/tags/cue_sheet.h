#pragma once

#include "core/tags/tag_mapping.h"
#include "core/base/result.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

/// CD frames a second: the unit of a CUE sheet's INDEX times (mm:ss:ff).
inline constexpr int64_t kCueFramesPerSecond = 75;

/// One track of an album image: where it is cut and the tags the sheet gives it.
struct CueTrack {
    int number = 0;
    QString file;        // the image it is cut from, as the sheet names it, below the sheet's folder
    int64_t start = 0;   // CD frames from the image's start: its INDEX 01 (0 for the first track)
    int64_t end = -1;    // the next track's INDEX 01 in the same image; -1: to the image's end
    TagProperties tags;  // TITLE, ARTIST, COMPOSER, ISRC, ALBUM, ALBUMARTIST, DATE, GENRE, DISCNUMBER, TRACKNUMBER
    int imageTracks = 0;  // the tracks of its sheet cut from the same image, itself among them
};

/// How a track is named without a naming pattern: "03 - Title", "03 - Track" without a title.
inline constexpr char kCueTrackNaming[] = "{track:02} - {title|Track}";

/// The tracks of a CUE sheet's text, read with libcue. Each track runs from its INDEX 01 to the
/// next one's, so that a pregap (INDEX 00) ends the track before it and the tracks of an image
/// add up to all of it. The sheet's text may be UTF-8 (with or without a BOM) or Latin-1. A sheet
/// that libcue cannot parse, that holds no track, or whose cut points go backwards is refused
/// with its reason. Files are named as the sheet names them, made absolute below folder.
Result<std::vector<CueTrack>> ParseCueSheet(const QByteArray& text, const QString& folder);

/// The sheet at path, read and parsed; refused with its reason when a file it names is missing.
Result<std::vector<CueTrack>> ReadCueSheet(const QString& path);

/// The tracks of a FLAC file that carries its own sheet: a CUESHEET tag (a sheet's text) or a
/// CUESHEET metadata block, each track cut from that file. Nothing when it carries none, or a
/// sheet of one track (a single rip); a reason when its sheet cannot be used.
std::optional<Result<std::vector<CueTrack>>> EmbeddedCueSheet(const QString& flac);

/// Whether the path names a CUE sheet (".cue" in any case).
bool IsCueSheetName(const QString& path);
