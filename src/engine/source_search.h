#pragma once

#include "engine/conversion.h"

#include <QString>

#include <optional>
#include <vector>

/// What a batch is asked to make: MP3s, WAVs, or of each file the other kind.
enum class ConvertTo { Auto, Mp3, Wav };

/// The conversion a source takes under a direction, by its name: an MP3 becomes a WAV, a WAV (or FLAC,
/// AIFF, Ogg) an MP3.
/// nullopt when the direction does not take it (an MP3 asked to become an MP3) or it is of no
/// kind we read.
std::optional<Conversion> ConversionFor(const QString& path, ConvertTo to);

/// A source found below a folder and where its target goes.
struct FoundSource {
    QString path;
    Conversion conversion;
    QString targetFolder;  // empty: the output options decide
};

/// Where a source found below root goes when the tree is kept under outputDir: root/a/b.wav goes
/// to outputDir/a, root/c.wav to outputDir.
QString KeptTreeFolder(const QString& root, const QString& source, const QString& outputDir);

/// Something below a searched folder that the search could not take, and why. The path is
/// for showing only: its name is escaped (EscapedName).
struct SearchProblem {
    QString shownPath;
    QString reason;
};

/// What a folder search found.
struct SourceSearch {
    std::vector<FoundSource> found;
    std::vector<SearchProblem> problems;
};

/// The files below folder, searched recursively and sorted by path, that the direction takes;
/// hidden files and links to folders are left out, and so is the folder outputDir (however it
/// is reached) so that a second run does not take the first one's outputs for sources. With
/// keepTree each keeps its place in the tree below outputDir: folder/a/b.wav goes to
/// outputDir/a/. A file the direction would take whose name is not UTF-8, and a folder of such
/// a name, are problems: no path this program handles reaches them.
SourceSearch SearchSources(const QString& folder, ConvertTo to, const QString& outputDir = {},
                           bool keepTree = true);
/// SearchSources' files alone.
std::vector<FoundSource> FindSources(const QString& folder, ConvertTo to, const QString& outputDir = {});
