#pragma once

#include <QString>

namespace platform {

/// Why path is not a folder that only this user can enter (a real folder, not a link, owned by
/// this user, mode 0700); empty when it is one. Anything another user can plant or read in a
/// folder must never be trusted with what we tell our own instances.
QString PrivateFolderProblem(const QString& path);

/// Makes path a folder of mode 0700 unless it exists, then checks it as PrivateFolderProblem
/// does. Empty when it is this user's private folder; else why not.
QString MakePrivateFolder(const QString& path);

}  // namespace platform
