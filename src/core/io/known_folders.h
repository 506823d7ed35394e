#pragma once

#include <QString>

namespace platform {

/// The user's music folder; the home folder when the desktop names none.
QString MusicFolder();
/// Where per-user application data lives (the log goes below it).
QString LocalAppDataFolder();
/// Where per-user configuration lives (the settings store goes below it).
QString ConfigFolder();
/// The system's folder for temporary files.
QString TempFolder();

}  // namespace platform
