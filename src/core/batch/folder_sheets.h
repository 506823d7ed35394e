#pragma once

#include "core/batch/listed_tracks.h"

#include <QString>

#include <map>
#include <set>

/// The CUE sheets of the folders a search goes through, each read once: which files found are
/// album images that a sheet beside them lists as its tracks (so that an album is not listed
/// twice, whole and cut), and each sheet's tracks. Only the folders on the way to the last one
/// asked about are kept. One thread only.
class FolderSheets {
public:
    /// Whether a sheet in the file's folder that can be used names it.
    bool IsImageOfSheet(const QString& file);
    /// The tracks of a sheet, or why it cannot be used.
    Result<std::vector<ListedTrack>> TracksOf(const QString& sheet);

private:
    struct Folder {
        std::map<QString, Result<std::vector<ListedTrack>>> sheets;  // by path
        std::set<QString> images;                                    // the files they cut
    };
    /// The folder's sheets, read when it is first asked about.
    Folder& Of(const QString& folder);

    std::map<QString, Folder> m_folders;  // by clean absolute path
};
