#pragma once

#include <QString>

namespace platform {

/// Moves a file into the desktop's Trash, where file managers look for it:
/// the home Trash ($XDG_DATA_HOME/Trash) for a file on the home's file system, else the
/// Trash at the top of the file's own file system (.Trash/UID, or .Trash-UID made on demand).
/// Never copies between file systems and never deletes: when no Trash can take the file it
/// stays where it is, and where says where a Trash was wanted (the home Trash's folder or the
/// file system's mount point).
enum class TrashResult { Moved, NoTrash, Failed };
/// Failed, with the reason in errorText, when a Trash was found but the move did not happen.
TrashResult MoveToTrash(const QString& path, QString& where, QString& errorText);

}  // namespace platform
