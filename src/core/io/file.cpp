/*
 * Wraps a QFile so that failed operations throw with the path and the system's text, and supplies
 * helpers for folders and names that Qt cannot spell. BinaryFile::Open reports failure by its
 * result, while the constructor, Read, Write and Seek go through Throw, which takes the reason
 * from the QFile at that moment. UnreachableEntries ties the helpers together: OpenDirectory gives
 * access to the raw names, a decode and encode round trip picks out those that change, and
 * EscapedName makes them printable.
 */
#include "core/io/file.h"

#include "core/base/text.h"

#include <QDir>
#include <QLocale>

#include <climits>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <memory>

namespace platform {

FileException::FileException(QString fileName, QString systemText)
    : m_fileName(std::move(fileName)), m_systemText(std::move(systemText))
{
}

QString FileException::GetErrorMessage() const
{
    return m_fileName.isEmpty() ? m_systemText : m_systemText + QStringLiteral(": ") + m_fileName;
}

BinaryFile::BinaryFile(const QString& path, OpenMode mode)
{
    if (!Open(path, mode))
        Throw();
}

bool BinaryFile::Open(const QString& path, OpenMode mode)
{
    // QFile must be closed before it is given another name, so one object can serve several files
    // in turn.
    Close();
    m_path = path;
    m_file.setFileName(path);
    switch (mode) {
    case modeRead: return m_file.open(QIODevice::ReadOnly);
    // ExistingOnly makes a missing file an error; ReadWrite alone would create an empty one.
    case modeReadWrite: return m_file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly);
    case modeCreate: return m_file.open(QIODevice::ReadWrite | QIODevice::Truncate);
    }
    return false;
}

uint32_t BinaryFile::Read(void* buffer, uint32_t count)
{
    // QFile answers -1 for an error and 0 at the end of the file, so only a negative count throws.
    const qint64 n = m_file.read(static_cast<char*>(buffer), count);
    if (n < 0)
        Throw();
    return uint32_t(n);
}

void BinaryFile::Write(const void* buffer, uint32_t count)
{
    if (m_file.write(static_cast<const char*>(buffer), count) != qint64(count))
        Throw();
}

void BinaryFile::Seek(int64_t position)
{
    if (!m_file.seek(position))
        Throw();
}

uint64_t BinaryFile::GetLength() const
{
    return uint64_t(m_file.size());
}

void BinaryFile::Close()
{
    if (m_file.isOpen())
        m_file.close();
}

void BinaryFile::Throw() const
{
    QString reason = m_file.errorString();
    if (reason.isEmpty())
        reason = QStringLiteral("Unknown error");
    throw FileException(m_path, reason);
}

namespace {

// The length of the well-formed UTF-8 character at pos, or 0 when there is none.
qsizetype Utf8CharacterLength(const QByteArray& bytes, qsizetype pos)
{
    const uchar lead = uchar(bytes[pos]);
    if (lead < 0x80)
        return 1;
    // The lead byte's top bits give the length, the rest start the code: 0xC3 gives length 2 and
    // code 3, and a following 0xA9 makes it 3 << 6 | 0x29 = 0xE9.
    qsizetype length = 0;
    uint32_t code = 0;
    if ((lead & 0xE0) == 0xC0)
        length = 2, code = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0)
        length = 3, code = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0)
        length = 4, code = lead & 0x07;
    // Checked before the loop, so that a character cut off by the end of the name is not read past
    // it.
    if (length == 0 || pos + length > bytes.size())
        return 0;
    for (qsizetype i = 1; i < length; ++i) {
        const uchar next = uchar(bytes[pos + i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (next & 0x3F);
    }
    // Indexed by length: 0xC0 0x80 has length 2 but code 0, below 0x80, and is refused.
    constexpr uint32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};  // longer forms are overlong
    if (code < kShortest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

bool PathTooLong(const QString& path)
{
    // PATH_MAX counts the closing zero byte, so a name of exactly that many bytes is already too
    // long; the message therefore gives one less.
    return path.size() >= PATH_MAX || QFile::encodeName(path).size() >= PATH_MAX;
}

QString PathTooLongReason()
{
    return QStringLiteral("the name is longer than the system allows (%1 bytes)")
        .arg(QLocale::system().toString(PATH_MAX - 1));
}

QString EscapedName(const QByteArray& bytes)
{
    QString shown;
    // An invalid byte advances by one only, so a valid character right behind it is still shown:
    // a, 0xFF, b becomes a\xffb.
    for (qsizetype pos = 0; pos < bytes.size();) {
        const uchar byte = uchar(bytes[pos]);
        const qsizetype length = Utf8CharacterLength(bytes, pos);
        if (length == 0) {
            shown += QStringLiteral("\\x%1").arg(uint(byte), 2, 16, QLatin1Char('0'));
            ++pos;
        } else {
            // Control characters are escaped too: a name must not break the line it is shown on.
            shown += EscapedControls(QString::fromUtf8(bytes.constData() + pos, length));
            pos += length;
        }
    }
    return shown;
}

void DirectoryCloser::operator()(DIR* dir) const
{
    ::closedir(dir);
}

DirectoryHandle OpenDirectory(int at, const char* name)
{
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    // open() where it will do: a thread sanitizer follows it, but not openat() or opendir().
    const int fd = at == AT_FDCWD ? ::open(name, kFlags) : ::openat(at, name, kFlags);
    if (fd < 0)
        return nullptr;
    DIR* dir = ::fdopendir(fd);
    // fdopendir() takes over the descriptor only when it succeeds. Otherwise it is closed here,
    // and errno is put back because close() may change it.
    if (!dir) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return DirectoryHandle(dir);
}

int DuplicateDescriptor(int fd)
{
    // dup() does not carry close-on-exec over, so it is set on the copy. Both descriptors share
    // one position in the open file.
    const int copy = ::dup(fd);
    if (copy >= 0)
        ::fcntl(copy, F_SETFD, FD_CLOEXEC);
    return copy;
}

std::vector<UnreachableEntry> UnreachableEntries(const QString& folder)
{
    std::vector<UnreachableEntry> found;
    const DirectoryHandle dir = OpenDirectory(AT_FDCWD, QFile::encodeName(folder).constData());
    if (!dir)
        return found;
    while (const dirent* entry = ::readdir(dir.get())) {
        const QByteArray name(entry->d_name);
        if (name.startsWith('.') || QFile::encodeName(QFile::decodeName(name)) == name)
            continue;
        struct stat st {};
        // Looks at the entry itself, by its raw bytes, so a link to a folder is not a folder here,
        // nor is an entry that cannot be examined.
        const bool isFolder = ::fstatat(::dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0
                              && S_ISDIR(st.st_mode);
        found.push_back({QDir(folder).filePath(EscapedName(name)), isFolder});
    }
    return found;
}

QString FileKindOf(unsigned mode)
{
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    return QStringLiteral("an unknown kind of file");
}

QString SpecialFileKind(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (name.size() >= PATH_MAX)
        return {};
    struct stat status {};
    // stat() follows links, so a link to a FIFO is reported as a FIFO.
    if (::stat(name.constData(), &status) != 0)
        return {};
    return FileKindOf(status.st_mode);
}

}  // namespace platform
