/*
 * Files with an identity and those without go into separate sets, so the two kinds are never
 * compared.
 */
#include "core/batch/listed_sources.h"

#include "core/io/output_file.h"

#include <QDir>
#include <QFileInfo>

bool ListedSources::Add(const QString& path)
{
    if (const auto identity = platform::IdentityOf(path))
        return m_inodes.emplace(identity->device, identity->inode).second;
    return m_unreached.insert(QDir::cleanPath(QFileInfo(path).absoluteFilePath())).second;
}
