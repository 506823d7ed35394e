#include "core/io/claimed_files.h"

#include "core/io/output_file.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Where a name lies once the links on the way to its folder are resolved. A folder that does
// not exist yet has nothing to resolve; its clean absolute path stands in. Places are compared
// without regard to case: on a memory card or USB stick (FAT, exFAT) "ABBA/Song.mp3" and
// "Abba/song.mp3" are one file, and two workers writing them would leave one of the two.
QString Place(const QString& path)
{
    const QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    QString folder = QFileInfo(info.path()).canonicalFilePath();
    if (folder.isEmpty())
        folder = info.path();
    return QDir(folder).filePath(info.fileName()).toCaseFolded();
}

}  // namespace

void ClaimedFiles::Claim(const QString& path)
{
    if (const auto identity = platform::IdentityOf(path))
        m_inodes.emplace(identity->device, identity->inode);
    m_places.insert(Place(path));
}

bool ClaimedFiles::Holds(const QString& path) const
{
    if (const auto identity = platform::IdentityOf(path);
        identity && m_inodes.contains({identity->device, identity->inode}))
        return true;
    return m_places.contains(Place(path));
}
