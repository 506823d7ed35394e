#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <unordered_set>
#include <utility>

/// A set of files named by path but compared as files: two paths that reach the same file (a
/// symbolic link to a folder on the way, a hard link, "a/../b") are the same claim. A file that
/// exists is known by its device and inode; one not made yet by the canonical path of its
/// folder and its name, which is also kept for a file that exists so that the claim still holds
/// once another file has taken that name. Paths that differ only in case are the same claim,
/// since on some disks they are the same file.
///
/// A batch claims every source and target it has, so a claim is kept small: a place by a
/// 128-bit digest of its path (two paths share one with a chance of about 1 in 10^30 for a
/// batch of a million files), a file by its device and inode; about 60 bytes each.
class ClaimedFiles {
public:
    /// What a path is known by, looked up once for several sets.
    struct Key {
        std::optional<std::pair<uint64_t, uint64_t>> inode;  // device and inode, when it exists
        std::pair<uint64_t, uint64_t> place;                 // digest of the canonical place
    };
    static Key KeyOf(const QString& path);

    void Claim(const QString& path) { Claim(KeyOf(path)); }
    void Claim(const Key& key);
    bool Holds(const QString& path) const { return Holds(KeyOf(path)); }
    bool Holds(const Key& key) const;

private:
    struct PairHash {
        size_t operator()(const std::pair<uint64_t, uint64_t>& p) const noexcept
        {
            return size_t(p.first ^ (p.second * 0x9e3779b97f4a7c15ULL));
        }
    };
    std::unordered_set<std::pair<uint64_t, uint64_t>, PairHash> m_inodes;
    std::unordered_set<std::pair<uint64_t, uint64_t>, PairHash> m_places;
};
