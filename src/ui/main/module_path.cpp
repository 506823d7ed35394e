/*
 * Joins a path to the executable's folder; absolute paths pass through unchanged.
 */
#include "ui/main/module_path.h"

#include <QCoreApplication>
#include <QDir>

QString GetModuleRelativePath(const QString& relativePath)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(relativePath);
}
