#include "core/io/claimed_files.h"

#include "core/io/output_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <cstring>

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

ClaimedFiles::Key ClaimedFiles::KeyOf(const QString& path)
{
    Key key;
    if (const auto identity = platform::IdentityOf(path))
        key.inode = {identity->device, identity->inode};
    const QString place = Place(path);
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char*>(place.utf16()), place.size() * qsizetype(sizeof(char16_t))),
        QCryptographicHash::Sha256);
    std::memcpy(&key.place.first, digest.constData(), sizeof key.place.first);
    std::memcpy(&key.place.second, digest.constData() + sizeof key.place.first, sizeof key.place.second);
    return key;
}

void ClaimedFiles::Claim(const Key& key)
{
    if (key.inode)
        m_inodes.insert(*key.inode);
    m_places.insert(key.place);
}

bool ClaimedFiles::Holds(const Key& key) const
{
    return (key.inode && m_inodes.contains(*key.inode)) || m_places.contains(key.place);
}
