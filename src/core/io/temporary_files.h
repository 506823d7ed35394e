#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

/// Makes a temporary file and holds its path in the table that a termination signal empties,
/// until the file is gone or renamed. Making and holding are one step for the signal: no file
/// is born unknown to it, and none is made once the process has begun to end (the handler waits
/// for a creation under way on another thread, which cannot be interrupted by it).
class TemporaryFileGuard {
public:
    TemporaryFileGuard() = default;
    ~TemporaryFileGuard() { Release(); }
    TemporaryFileGuard(const TemporaryFileGuard&) = delete;
    TemporaryFileGuard& operator=(const TemporaryFileGuard&) = delete;

    /// Creates path (which must not exist) for reading and writing with the given mode and
    /// holds it; the descriptor, or -1 with errno set (ENAMETOOLONG for a path the table cannot
    /// hold, EMFILE when every slot is taken, EINTR when the process is ending).
    int Create(const QString& path, unsigned mode);
    /// Lets go of the path (call after the file is removed or renamed).
    void Release();

private:
    int m_slot = -1;
};

/// ".NAME.wendrake-PID-N.part": hidden, and unique among the files of every running process
/// on this machine (the process id and a counter of this process).
QString UniqueTemporaryName(const QString& fileName);

/// Whether a file name is one of the hidden temporary names outputs are written under.
bool IsTemporaryOutputName(const QString& fileName);

/// Removes from folder the temporary files (UniqueTemporaryName, exactly) that processes of
/// this user left behind when they were killed: the process named in the name is gone from
/// this machine and no process anywhere (another host on a shared folder) holds the file's
/// lock, which every temporary file made here carries for its life. Nothing else is touched: no
/// other name, no link, folder or file of another user. Returns how many went.
int RemoveAbandonedTemporaryFiles(const QString& folder);
/// RemoveAbandonedTemporaryFiles, once per folder in this process's life: the first output
/// written into a folder clears what a killed run left there.
void RemoveAbandonedTemporaryFilesOnce(const QString& folder);

/// Removes every temporary file whose path is held, after any creation under way, and lets no
/// new one be made. For the termination signal's handler (async-signal-safe); the process must
/// end afterwards.
void RemoveTemporaryOutputsInFlight();

}  // namespace platform
