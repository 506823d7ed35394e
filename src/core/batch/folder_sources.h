#pragma once

#include "core/batch/listed_tracks.h"
#include "core/batch/source_search.h"

#include <functional>
#include <vector>

/// A source a folder lists: a file converted whole, or the tracks of an album image.
struct FolderSource {
    /// The file; for tracks, the CUE sheet (or the FLAC carrying its own) they are listed by.
    FoundSource found;
    /// An album image's tracks, each converted to a file of its own; empty: the file itself.
    std::vector<ListedTrack> tracks = {};
};

/// Where a folder's sources go as they are found.
struct FolderSourceCalls {
    std::function<void(FolderSource)> source;
    /// A path passed over, and why (as WalkSources says it).
    std::function<void(SearchProblem)> problem;
    /// A sheet that cannot be split, and why: nothing is listed for it, and the files it names
    /// are listed as they are (a FLAC carrying it is listed whole).
    std::function<void(SearchProblem)> unsplit;
};

/// What a folder lists, one rule for the window and the command line: each CUE sheet found
/// lists as its tracks in its place in path order, the images a usable sheet beside them cuts
/// are not listed whole besides, and a FLAC that carries its own sheet lists as its tracks.
/// Tracks of an image the direction does not take are left out, as the image would be. Each
/// goes where the walk sends the files beside it. False when cancelled. One thread only.
bool WalkFolderSources(const SourceWalk& walk, const FolderSourceCalls& calls);
