#pragma once

#include <QFile>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include <dirent.h>

namespace platform {

/// A file error: what the system said, and about which file.
class FileException {
public:
    FileException(QString fileName, QString systemText);
    const QString& FileName() const { return m_fileName; }
    const QString& SystemText() const { return m_systemText; }
    /// "<system text>: <file name>", the text a job writes to the log.
    QString GetErrorMessage() const;

private:
    QString m_fileName;
    QString m_systemText;
};

/// A binary file whose operations throw FileException on failure. Closes on destruction.
class BinaryFile {
public:
    enum OpenMode { modeRead, modeReadWrite, modeCreate };  // modeCreate truncates or creates

    BinaryFile() = default;
    BinaryFile(const QString& path, OpenMode mode);  // throws
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;

    /// Opens without throwing; on failure the reason is kept in LastError().
    bool Open(const QString& path, OpenMode mode);
    bool IsOpen() const { return m_file.isOpen(); }
    QString LastError() const { return m_file.errorString(); }

    /// Reads up to count bytes; fewer at the end of the file.
    uint32_t Read(void* buffer, uint32_t count);
    /// Writes all count bytes or throws.
    void Write(const void* buffer, uint32_t count);
    void Seek(int64_t position);
    uint64_t GetLength() const;
    const QString& GetFilePath() const { return m_path; }
    void Close();

private:
    [[noreturn]] void Throw() const;

    QFile m_file;
    QString m_path;
};

/// Whether no file call takes path: it reaches the system's limit (PATH_MAX) in characters or bytes.
bool PathTooLong(const QString& path);
/// Why such a path is refused.
QString PathTooLongReason();

/// A name's bytes as text for a message: valid UTF-8 as it is, any other byte as \xNN.
QString EscapedName(const QByteArray& bytes);

/// What a file of this mode is when it is no regular file ("a FIFO", "a socket", "a character
/// device", "a block device", "a folder"); empty for a regular file.
QString FileKindOf(unsigned mode);
/// FileKindOf the file at path, found with stat alone (opening a FIFO blocks until a writer
/// comes); empty for a regular file, one that cannot be reached (opening that fails at once)
/// and a name longer than the system takes.
QString SpecialFileKind(const QString& path);

/// An entry of a folder that no QString path reaches: its name does not survive
/// QFile::decodeName and encodeName (bytes that are not UTF-8), so Qt's listings leave it out.
struct UnreachableEntry {
    QString shownPath;  // the folder's path and the escaped name
    bool folder;        // a folder (not a link to one)
};
/// The unreachable entries of folder, hidden ones left out, in the order the system lists them.
std::vector<UnreachableEntry> UnreachableEntries(const QString& folder);

struct DirectoryCloser {
    void operator()(DIR* dir) const;
};
using DirectoryHandle = std::unique_ptr<DIR, DirectoryCloser>;
/// A folder opened for reading its entries, by a name relative to the folder descriptor at
/// (AT_FDCWD for a plain path); null with errno set when it cannot be. Its descriptor is its
/// own (its own position, closed with it).
DirectoryHandle OpenDirectory(int at, const char* name);

/// A second descriptor of fd's open file, closed on exec; -1 with errno set when there is
/// none. Made with dup(), which a thread sanitizer follows (it does not follow F_DUPFD), so
/// that closing it is not taken for a race with the thread that last used its number.
int DuplicateDescriptor(int fd);

}  // namespace platform
