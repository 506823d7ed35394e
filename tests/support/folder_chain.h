#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace test {

/// A chain of folders "d", levels deep below root, made one below the other (their full paths
/// may be far beyond what the system takes), with an empty file of each of names at the levels
/// asked for. The paths of those files, in the order they were made (top down).
QStringList MakeFolderChain(const QString& root, int levels, const std::vector<int>& filesAt,
                            const QStringList& names);

/// Removes a chain MakeFolderChain made, bottom up by descriptors, then root itself.
void RemoveFolderChain(const QString& root);

}  // namespace test
