/*
 * Passes on the folders Qt reports, without creating them.
 */
#include "core/io/known_folders.h"

#include <QDir>
#include <QStandardPaths>

namespace platform {

QString MusicFolder()
{
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    return music.isEmpty() ? QDir::homePath() : music;
}

QString LocalAppDataFolder()
{
    // The generic location has no application name in it, so the caller appends its own
    // subfolders.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString ConfigFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString TempFolder()
{
    return QDir::tempPath();
}

}  // namespace platform
