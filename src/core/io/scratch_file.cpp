/*
 * Provides an unnamed read-write file in the temporary folder: one descriptor is opened, handed to
 * a QFile for use, and closed with the object.
 */
#include "core/io/scratch_file.h"

#include "core/io/known_folders.h"
#include "core/io/temporary_files.h"

#include <QDir>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

bool ScratchFile::Open()
{
    const QString folder = TempFolder();
    int fd = ::open(QFile::encodeName(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // No nameless files on this file system: a name that a signal can remove until it is
        // unlinked, a moment later.
        const QString path = QDir(folder).filePath(UniqueTemporaryName(QStringLiteral("scratch")));
        // Lives until the end of this block, so the path stays held until after the unlink.
        TemporaryFileGuard guard;
        fd = guard.Create(path, 0600);
        if (fd >= 0)
            ::unlink(QFile::encodeName(path).constData());
    }
    if (fd < 0) {
        m_error = QStringLiteral("%1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (!m_file.open(fd, QIODevice::ReadWrite, QFileDevice::DontCloseHandle)) {
        ::close(fd);
        m_error = m_file.errorString();
        return false;
    }
    m_fd = fd;
    return true;
}

ScratchFile::~ScratchFile()
{
    // Closed first, because buffered bytes are still flushed through the descriptor;
    // DontCloseHandle leaves the descriptor itself to the close below.
    m_file.close();
    if (m_fd >= 0)
        ::close(m_fd);
}

}  // namespace platform
