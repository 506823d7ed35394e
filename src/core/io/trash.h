#pragma once

#include "core/base/result.h"

#include <QString>

namespace platform {

/// Moves a file into the desktop's Trash, where file managers look for it:
/// the home Trash ($XDG_DATA_HOME/Trash) for a file on the home's file system, else the
/// Trash at the top of the file's own file system (.Trash/UID, or .Trash-UID made on demand).
/// Never copies between file systems and never deletes: when no Trash can take the file it
/// stays where it is, and where says where a Trash was wanted (the home Trash's folder or the
/// file system's mount point).
struct Trashed {
    bool moved = false;  // false: no Trash can take it, and it stays
    QString where;       // the Trash it went to, or where one was wanted
};
/// Fails, saying why, when a Trash was found but the move did not happen.
Result<Trashed> MoveToTrash(const QString& path);

}  // namespace platform
