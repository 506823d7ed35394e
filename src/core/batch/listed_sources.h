#pragma once

#include <QString>

#include <cstdint>
#include <set>
#include <utility>

/// The sources of a batch, each file once. Two paths are one source only when they reach the
/// same file (device and inode): "lib/ABBA/01.wav" and "lib/Abba/01.wav" are two files on a disk
/// that tells case apart, and both are converted. A path that cannot be looked at is known by
/// its clean absolute spelling, case kept.
class ListedSources {
public:
    /// Whether path is a file not listed yet; it is listed from now on.
    bool Add(const QString& path);

private:
    std::set<std::pair<uint64_t, uint64_t>> m_inodes;
    std::set<QString> m_unreached;
};
