#pragma once

#include <QString>

#include <optional>

struct CarriedTags;

/// Names converted files by their tags: "{artist}/{album}/{track:02} - {title}" gives
/// "Artist/Album/03 - Title" below the output folder. Fields: artist, albumartist, album, title,
/// track, disc, year, genre; ":0N" pads a number with zeros to N digits. A slash in the pattern
/// makes a folder; a slash or another character a file system refuses (\ : * ? " < > | and control
/// characters) in a tag's value becomes "_", so a value never makes a folder of its own.

/// What is wrong with a pattern, in the user's words; empty when it can be used.
QString NamePatternProblem(const QString& pattern);
/// The target's name without its extension, relative to the target folder; nullopt when a field
/// the pattern uses has no value (the source then keeps its own name) or the pattern is unusable.
std::optional<QString> ExpandNamePattern(const QString& pattern, const CarriedTags& tags);
