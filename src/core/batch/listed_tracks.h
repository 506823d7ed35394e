#pragma once

#include "core/base/result.h"
#include "core/tags/cue_sheet.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

/// A track of an album image as a list holds it: an entry of its own, converted to a file of
/// its own.
struct ListedTrack {
    /// "SHEET (track N)": the entry's key among the listed files, and its name in messages.
    QString listedAs;
    /// "02 - Title": the list's name for it, with the title as the sheet has it; the target that
    /// takes this name without a naming pattern has it made safe for a file system.
    QString name;
    /// Its playing time in whole seconds; -1 when the image does not say how long it is.
    int64_t seconds = -1;
    /// Its share of the image's bytes; -1 when the image does not say how long it is.
    int64_t bytes = -1;
    std::shared_ptr<const CueTrack> track;
};

/// How a list shows a track: "02 - Middle Part" ("02 - Track" without a title), the number and
/// title as its sheet gives them, not made safe for a file system.
QString TrackShownName(const CueTrack& track);

/// How the entry of a track of sheet is known: "SHEET (track N)".
QString TrackListedAs(const QString& sheet, int number);

/// The tracks path lists as: those of a CUE sheet (".cue"), or those of a FLAC that carries its
/// own sheet of several tracks. Nothing when the file lists as itself; the reason when its sheet
/// cannot be used (a file it names is missing, a cut point lies past the end). It opens the
/// file: only for a regular file.
std::optional<Result<std::vector<ListedTrack>>> ListedTracksOf(const QString& path);
