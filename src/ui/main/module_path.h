#pragma once

#include <QString>

/// The full path of a file in the program's folder (skin bitmaps, help page).
QString GetModuleRelativePath(const QString& relativePath);
