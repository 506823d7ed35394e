#pragma once

#include <QString>

#include <cstdint>
#include <set>
#include <utility>

/// A set of files named by path but compared as files: two paths that reach the same file (a
/// symbolic link to a folder on the way, a hard link, "a/../b") are the same claim. A file that
/// exists is known by its device and inode; one not made yet by the canonical path of its
/// folder and its name, which is also kept for a file that exists so that the claim still holds
/// once another file has taken that name. Paths that differ only in case are the same claim,
/// since on some disks they are the same file.
class ClaimedFiles {
public:
    void Claim(const QString& path);
    bool Holds(const QString& path) const;

private:
    std::set<std::pair<uint64_t, uint64_t>> m_inodes;
    std::set<QString> m_places;
};
