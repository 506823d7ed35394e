#pragma once

#include "core/base/conversion.h"
#include "core/io/folder_walk.h"

#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

/// What a batch is asked to make: MP3s, WAVs, FLACs, Opus or Ogg Vorbis files, or of each
/// file the other of MP3 and WAV.
enum class ConvertTo { Auto, Mp3, Wav, Flac, Opus, Ogg };

/// The conversion a source takes under a direction, by its name: an MP3 becomes a WAV, a WAV (or FLAC,
/// AIFF, Ogg) an MP3; asked for WAVs, every source but a WAV becomes one; asked for FLAC, Opus or
/// Ogg Vorbis, every encoder source becomes one (one already in that format is copied).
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

/// A folder search: what to search, and how to stop and follow it from another thread.
struct SourceWalk {
    QString folder;
    ConvertTo to = ConvertTo::Auto;
    QString outputDir;  // never searched; with keepTree the targets keep their tree below it
    bool keepTree = true;
    const std::atomic_bool* cancel = nullptr;
    platform::WalkCounts* counts = nullptr;
    /// When set, the CUE sheets found go to it, in their place in path order.
    std::function<void(const QString& path)> sheet = {};
};

/// SearchSources as the files come, in path order, for a caller that need not hold them all (a
/// million-file folder): found gets each source, problem each path passed over. A file whose
/// path is longer than the system allows is such a problem, so that none is missed without a
/// word. False when cancelled.
bool WalkSources(const SourceWalk& walk, const std::function<void(FoundSource)>& found,
                 const std::function<void(SearchProblem)>& problem);

/// The files below folder, searched recursively and sorted by path, that the direction takes;
/// hidden files and links to folders are left out, and so is the folder outputDir (however it
/// is reached) so that a second run does not take the first one's outputs for sources. With
/// keepTree each keeps its place in the tree below outputDir: folder/a/b.wav goes to
/// outputDir/a/. A file the direction would take whose name is not UTF-8, and a folder of such
/// a name, are problems: no path this program handles reaches them; so are folders that cannot
/// be opened and wanted names that are no regular file. Any depth is searched.
SourceSearch SearchSources(const QString& folder, ConvertTo to, const QString& outputDir = {},
                           bool keepTree = true);
