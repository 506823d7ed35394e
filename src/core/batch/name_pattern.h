#pragma once

#include "core/base/result.h"

#include <QString>

struct CarriedTags;

/// Names converted files by their tags: "{artist}/{album}/{track:02} - {title}" gives
/// "Artist/Album/03 - Title" below the output folder. Fields: artist, albumartist, album, title,
/// track, disc, year, genre; ":0N" pads a number with zeros to N digits. "{albumartist|artist}"
/// takes the first field that has a value, and a last choice that is no field is the text itself
/// ("{album|Unknown album}"). A slash in the pattern makes a folder; a slash or another character
/// a file system refuses (\ : * ? " < > | and control characters) in a tag's value becomes "_",
/// so a value never makes a folder of its own. Every part of the name is one that FAT, exFAT and
/// NTFS take: a trailing dot or space becomes "_" ("R.E.M." gives "R.E.M_"), and so does a name
/// those file systems keep for devices (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9). Names
/// are in Unicode's composed form (NFC), so that one tag spelled two ways makes one folder.

/// Whether a pattern can be used, or what is wrong with it in the user's words.
Result<void> CheckNamePattern(const QString& pattern);
/// The target's name without its extension, relative to the target folder. Fails with "no tag
/// for {album} of the naming pattern …" when a field the pattern uses has no value, and with "the
/// naming pattern … gives it no name" when the pattern is unusable or a part of the name comes
/// out empty.
Result<QString> ExpandNamePattern(const QString& pattern, const CarriedTags& tags);
