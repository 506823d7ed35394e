#pragma once

#include <QString>

#include <optional>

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

/// What is wrong with a pattern, in the user's words; empty when it can be used.
QString NamePatternProblem(const QString& pattern);
/// The target's name without its extension, relative to the target folder; nullopt when a field
/// the pattern uses has no value (missing, when given, then says which, as "{album}") or the
/// pattern is unusable.
std::optional<QString> ExpandNamePattern(const QString& pattern, const CarriedTags& tags,
                                         QString* missing = nullptr);
