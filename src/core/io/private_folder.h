#pragma once

#include "core/base/result.h"

#include <QString>

namespace platform {

/// Whether path is a folder that only this user can enter (a real folder, not a link, owned by
/// this user, mode 0700), or why not. Anything another user can plant or read in a folder must
/// never be trusted with what we tell our own instances.
Result<void> CheckPrivateFolder(const QString& path);

/// Makes path a folder of mode 0700 unless it exists, then checks it as CheckPrivateFolder does.
Result<void> MakePrivateFolder(const QString& path);

}  // namespace platform
