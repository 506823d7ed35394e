#include "core/io/output_file.h"

#include "core/io/file.h"
#include "core/io/temporary_files.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

QString SystemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

bool NamesOpenDescriptor(const QString& path)
{
    // /dev/stdout, /dev/fd/3 and /proc/self/fd/1 lead into procfs's table of descriptors.
    static const QRegularExpression descriptor(QStringLiteral("^/proc/(self|thread-self|[0-9]+)/fd/[0-9]+$"));
    QString at = QFileInfo(path).absoluteFilePath();
    for (int hop = 0; hop < 40; ++hop) {
        const QFileInfo info(at);
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        if (folder.isEmpty())
            return false;
        at = QDir(folder).filePath(info.fileName());
        if (descriptor.match(at).hasMatch())
            return true;
        char link[4096];
        const ssize_t n = ::readlink(QFile::encodeName(at).constData(), link, sizeof link);
        if (n <= 0 || n == ssize_t(sizeof link))
            return false;  // no link (or an absurd one): an ordinary path
        at = QDir(folder).absoluteFilePath(QFile::decodeName(QByteArray(link, n)));
    }
    return false;
}

std::optional<FileIdentity> IdentityOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return FileIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_size),
                        int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

bool IsSameFile(const QString& source, const QString& target)
{
    const auto a = IdentityOf(source);
    const auto b = IdentityOf(target);
    if (a && b && a->device == b->device && a->inode == b->inode)
        return true;
    const QString canonical = QFileInfo(source).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(target).canonicalFilePath();
}

OutputFile::~OutputFile()
{
    Discard();
}

bool OutputFile::Fail(const QString& what)
{
    m_error = what;
    return false;
}

bool OutputFile::Open(const QString& target)
{
    Discard();
    m_error.clear();
    m_committed = false;
    m_synced = false;
    m_target = target;
    struct stat st {};
    const bool exists = ::stat(QFile::encodeName(target).constData(), &st) == 0;
    // Pipes, sockets, devices, terminals and the process's own descriptors (/dev/stdout) are
    // written as they are; only a regular file can be replaced by a renamed one. Decided by what
    // the target is, not by where it lies: /dev/shm holds ordinary files.
    m_direct = (exists && !S_ISREG(st.st_mode)) || NamesOpenDescriptor(target);
    if (!m_direct && exists && QFileInfo(target).isSymLink())
        m_target =
            QFileInfo(target).canonicalFilePath();  // the file a link names is replaced, the link stays
    if (m_direct) {
        if (S_ISDIR(st.st_mode))
            return Fail(SystemText(EISDIR));
        m_writePath = m_target;
        m_file.setFileName(m_writePath);
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return Fail(m_file.errorString());
        m_seekable = !m_file.isSequential();
        return true;
    }

    const QFileInfo final(m_target);
    const QString folder = final.absolutePath();
    const mode_t mode = exists ? st.st_mode & 07777 : 0666;  // the umask applies to a new file
    RemoveAbandonedTemporaryFilesOnce(folder);  // what a killed run left here
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_writePath = QDir(folder).filePath(UniqueTemporaryName(final.fileName()));
        const int fd = m_guard.Create(m_writePath, mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;  // a leftover of an earlier process that had our number
            m_writePath.clear();
            return Fail(errno == EMFILE ? QStringLiteral("too many files are being written at once")
                                        : SystemText(errno));
        }
        if (exists) {
            // The replacement keeps the owner where we may set it (as root), then the mode.
            [[maybe_unused]] const int owned = ::fchown(fd, st.st_uid, st.st_gid);
            ::fchmod(fd, mode);
        }
        m_file.setFileName(QString());
        if (!m_file.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::DontCloseHandle)) {
            ::close(fd);
            const QString reason = m_file.errorString();
            Discard();
            return Fail(reason);
        }
        m_fd = fd;
        m_seekable = true;
        return true;
    }
    m_writePath.clear();
    return Fail(SystemText(EEXIST));
}

namespace {

// Large enough that the requests cost nothing, small enough that the disk starts early.
constexpr qint64 kWritebackChunk = 8 * 1024 * 1024;

}  // namespace

void OutputFile::StartWriteback()
{
    if (m_direct || !m_seekable)
        return;
    const qint64 end = m_file.pos();
    if (end - m_writebackFrom < kWritebackChunk || !m_file.flush())
        return;
    // Only a hint: the fdatasync before the rename still decides, so a refusal changes nothing.
    ::sync_file_range(m_file.handle(), m_writebackFrom, end - m_writebackFrom, SYNC_FILE_RANGE_WRITE);
    m_writebackFrom = end;
}

bool OutputFile::Write(const void* data, qint64 size)
{
    if (size <= 0)
        return true;
    m_synced = false;
    const qint64 written = m_file.write(static_cast<const char*>(data), size);
    if (written == size) {
        StartWriteback();
        return true;
    }
    if (written >= 0) {
        // A short write without an error: the next write says why (a full disk).
        const qint64 rest = size - written;
        const ssize_t again =
            ::write(m_file.handle(), static_cast<const char*>(data) + written, size_t(rest));
        if (again == rest) {
            // The bytes went past QFile, so its idea of the position is behind; WriteAt relies on it.
            return !m_seekable || m_file.seek(m_file.pos() + rest) || Fail(m_file.errorString());
        }
        return Fail(SystemText(again < 0 ? errno : ENOSPC));
    }
    return Fail(m_file.errorString());
}

bool OutputFile::Truncate(qint64 size)
{
    m_synced = false;
    if (!m_seekable || !m_file.resize(size) || !m_file.seek(size))
        return Fail(m_file.errorString());
    m_writebackFrom = std::min(m_writebackFrom, size);
    return true;
}

int OutputFile::DuplicateDescriptor() const
{
    return m_file.isOpen() ? platform::DuplicateDescriptor(m_file.handle()) : -1;
}

bool OutputFile::WriteAt(qint64 position, const void* data, qint64 size)
{
    const qint64 end = m_file.pos();
    if (!m_seekable || !m_file.seek(position))
        return Fail(m_file.errorString());
    return Write(data, size) && (m_file.seek(end) || Fail(m_file.errorString()));
}

bool OutputFile::Close()
{
    if (!m_file.isOpen())
        return true;
    m_synced = false;  // what is written by name after it is not seen here
    const bool flushed = m_file.flush();
    // Its lock goes with the last descriptor, and what is then written into it by name must
    // still reach the disk before the rename.
    if (!m_direct && m_held < 0)
        m_held = platform::DuplicateDescriptor(m_file.handle());
    CloseFile();
    return flushed || Fail(m_file.errorString());
}

void OutputFile::LetGoOfHeld()
{
    if (m_held >= 0)
        ::close(m_held);
    m_held = -1;
}

int OutputFile::WrittenDescriptor() const
{
    return m_file.isOpen() ? m_file.handle() : m_held;
}

bool OutputFile::Sync()
{
    if (m_direct || m_synced)
        return true;
    const int fd = WrittenDescriptor();
    if (m_writePath.isEmpty() || fd < 0)
        return Fail(SystemText(EBADF));
    if (::fdatasync(fd) != 0)
        return Fail(SystemText(errno));
    m_synced = true;
    return true;
}

void OutputFile::StartWritebackNow()
{
    // Only a hint, as in StartWriteback: the sync before the rename still decides.
    if (const int fd = WrittenDescriptor(); !m_direct && fd >= 0)
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

qint64 OutputFile::Size() const
{
    struct stat st {};
    const int fd = WrittenDescriptor();
    return fd >= 0 && ::fstat(fd, &st) == 0 ? qint64(st.st_size) : 0;
}

bool OutputFile::Commit()
{
    if (m_writePath.isEmpty())
        return Fail(QStringLiteral("nothing was written"));
    if (m_file.isOpen()) {
        if (!m_direct && !m_synced && ::fdatasync(m_file.handle()) != 0)
            return Fail(SystemText(errno));
        if (!Close())
            return false;
    } else if (!m_direct && (m_held < 0 || (!m_synced && ::fdatasync(m_held) != 0))) {
        return Fail(SystemText(m_held < 0 ? EBADF : errno));  // never a target that may be empty after a crash
    }
    if (!m_direct
        && ::rename(QFile::encodeName(m_writePath).constData(), QFile::encodeName(m_target).constData()) != 0)
        return Fail(SystemText(errno));
    LetGoOfHeld();
    m_guard.Release();  // after the rename: the name a signal would remove is gone by then
    m_committed = true;
    m_writePath.clear();
    return true;
}

void OutputFile::CloseFile()
{
    m_file.close();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void OutputFile::Discard()
{
    if (m_file.isOpen())
        CloseFile();
    if (!m_committed && !m_direct && !m_writePath.isEmpty())
        QFile::remove(m_writePath);
    LetGoOfHeld();
    m_guard.Release();
    m_writePath.clear();
}

}  // namespace platform
