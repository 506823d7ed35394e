#pragma once

#include "core/io/output_file.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

namespace platform {

/// Something below a walked folder that the walk passed over, and why. The path is for showing
/// only: a name that is not UTF-8 is escaped (EscapedName).
struct WalkProblem {
    QString shownPath;
    QString reason;
};

/// What a walk has seen so far (read from any thread while it runs).
struct WalkCounts {
    std::atomic<int64_t> folders{0};
    std::atomic<int64_t> files{0};  // listed
};

/// What to walk and what to leave out.
struct WalkRequest {
    QString root;
    /// The files to list, by name; other files are neither listed nor reported.
    std::function<bool(const QString& name)> wanted;
    /// A folder never entered, however it is reached (the output folder of earlier batches).
    std::optional<FileIdentity> leftOut;
    /// Set from any thread to stop the walk at its next entry.
    const std::atomic_bool* cancel = nullptr;
    /// Kept up to date while it walks, when given.
    WalkCounts* counts = nullptr;
};

/// Walks the tree below root in path order (a folder's entries by name, as full paths sort),
/// calling found with each wanted regular file's path and problem with each entry it cannot
/// list: a folder it cannot open, a wanted name that is no regular file or a broken link, a name
/// that is not UTF-8. Hidden entries and links to folders are left out. Folders are opened one
/// below the other (openat), never by their full path, so that any depth works within a few
/// descriptors; memory grows with the entries of the folders on the current path only. False
/// when cancelled.
bool WalkFolder(const WalkRequest& request, const std::function<void(const QString& path)>& found,
                const std::function<void(WalkProblem problem)>& problem);

}  // namespace platform
