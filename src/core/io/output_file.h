#pragma once

#include <QFile>
#include <QString>

#include "core/io/temporary_files.h"

#include <cstdint>
#include <optional>

namespace platform {

/// Who a file is on disk: its device and inode, with the size and modification time it had
/// when looked at, so that a file replaced or rewritten since is told apart.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

/// The identity of the file at path (links followed), or nothing when there is none.
std::optional<FileIdentity> IdentityOf(const QString& path);

/// Whether writing target would write onto source: the same device and inode (hard links,
/// symbolic links) or the same canonical path.
bool IsSameFile(const QString& source, const QString& target);

/// Whether path names one of this process's open descriptors (/dev/stdout, /dev/fd/N,
/// /proc/self/fd/N), which is written as it is, never replaced.
bool NamesOpenDescriptor(const QString& path);

/// One output file. A regular target (or one that does not exist yet) is written under a hidden
/// temporary name in its own folder and renamed over the target by Commit(), so that a failure,
/// a cancel or a signal never leaves a cut file under the target's name and never harms a file
/// that was there before; the replacement keeps the old file's mode (and owner, where that may
/// be set). A target that is no regular file (a FIFO, a device, a descriptor such as
/// /dev/stdout) is written directly. Whatever was not committed is removed on destruction.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    /// Opens the file to write; on failure ErrorText() says why.
    bool Open(const QString& target);
    /// Writes all bytes; false (with ErrorText()) on a short write, e.g. a full disk.
    bool Write(const void* data, qint64 size);
    /// Writes bytes at a position and returns to the end (only when Seekable()).
    bool WriteAt(qint64 position, const void* data, qint64 size);
    /// Cuts the file (or extends it) to size bytes and writes on from there (only when
    /// Seekable()): after another writer has put bytes past the end of what this one wrote.
    bool Truncate(qint64 size);
    /// Whether the bytes go to a temporary file of our own, renamed over the target on Commit().
    bool WrittenAside() const { return m_seekable && !m_direct; }
    /// A descriptor of its own for the file being written, for a second writer that puts bytes
    /// at places of its own (pwrite); the caller closes it. -1 when there is none.
    int DuplicateDescriptor() const;
    /// Whether the file can be patched after writing (a regular file).
    bool Seekable() const { return m_seekable; }
    /// Where the bytes are going now: the temporary file, or the target itself.
    const QString& WritePath() const { return m_writePath; }
    const QString& Target() const { return m_target; }

    /// Closes the file; callers that reopen WritePath() by name call this first. A temporary
    /// file stays held (its lock, and a descriptor Commit() makes durable) until it is put in
    /// place or dropped.
    bool Close();
    /// Makes what was written durable without putting it in place, so that several outputs'
    /// syncs can go one after another (the first one's journal commit and cache flush serve the
    /// rest) before each is renamed. Commit() then syncs again only when this object wrote or
    /// closed the file since; bytes put in by name or through a duplicate descriptor after
    /// Sync() need another Sync().
    bool Sync();
    /// Asks the kernel to start writing the whole file back now, without waiting for it, so
    /// that a later Sync() or Commit() finds little left to do.
    void StartWritebackNow();
    /// The bytes in the file being written (0 when that cannot be told).
    qint64 Size() const;
    /// Closes the file, makes its data durable and puts it in place of the target.
    bool Commit();
    /// Drops what was written (the temporary file is removed).
    void Discard();

    const QString& ErrorText() const { return m_error; }

private:
    bool Fail(const QString& what);
    void LetGoOfHeld();
    /// The descriptor what was written is reached by: the open file's, or the one held after
    /// Close(); -1 when there is none.
    int WrittenDescriptor() const;
    void CloseFile();
    /// Asks the kernel to start writing back what was written since the last request, once
    /// enough has gathered, so that the sync before the rename finds little left to do.
    void StartWriteback();

    QFile m_file;
    QString m_target;     // the final name, links resolved
    QString m_writePath;  // temporary name, or the target when written directly
    QString m_error;
    TemporaryFileGuard m_guard;  // the temporary file's path, for a signal to remove
    // The temporary file's descriptor, closed by us after m_file lets go of it: a descriptor
    // closed inside Qt is unseen by ThreadSanitizer (tsan.supp), which then takes the next file
    // given its number for a race.
    int m_fd = -1;
    int m_held = -1;             // after Close(): the temporary file's lock, and what Commit() syncs
    bool m_seekable = false;
    bool m_direct = false;
    bool m_committed = false;
    bool m_synced = false;       // nothing written since the last Sync()
    qint64 m_writebackFrom = 0;  // where the written bytes not yet sent on their way start
};

}  // namespace platform
