#pragma once

#include "core/io/claimed_files.h"
#include "core/base/conversion.h"
#include "core/tags/cue_sheet.h"
#include "core/settings/output_options.h"
#include "core/convert/run_notes.h"

#include <QString>

#include <optional>

/// The target of a source: the output folder (or the source's own folder) and the source's
/// base name with the conversion's extension. Empty folder when the source's folder is unknown.
QString TargetFolder(const QString& source, const OutputSettings& options);
QString TargetName(const QString& source, Conversion conversion);
/// What a target named after its source keeps of the source's file name, and what two such
/// names share when they can be one target: Song.live.wav and Song.live.mp3 give Song.live.
QStringView TargetStem(QStringView name);
/// The target's name by a naming pattern (see name_pattern.h) and the source's tags, relative to
/// the target folder and with the conversion's extension; nullopt when the pattern is empty, or
/// when a tag it uses is missing: then notes is given a warning naming the field (logged too).
std::optional<QString> PatternTargetName(const QString& source, Conversion conversion, const QString& pattern,
                                         RunNotes& notes);
/// The name of a track of an album image by the naming pattern, or without one as "03 - Title",
/// from the sheet's tags; nullopt, with a warning in notes, when a field the pattern uses is missing.
std::optional<QString> TrackTargetName(const CueTrack& track, Conversion conversion, const QString& pattern,
                                       RunNotes& notes);
/// "name (n).ext" beside the target "name.ext".
QString NumberedName(const QString& target, int n);
/// target, or when an earlier file of the batch claimed it, the first free "name (n).ext" beside
/// it (logged), so that no file of a batch overwrites another's output. What reserved holds
/// (the batch's sources) counts as claimed too.
QString FreeTarget(const QString& target, const ClaimedFiles& claimed, const ClaimedFiles* reserved = nullptr);
