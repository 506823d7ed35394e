#pragma once

#include <QFile>
#include <QString>

namespace platform {

/// A file without a name in the temporary folder, for bytes a run must hold before it can write
/// them out (a WAV's header goes in front of its samples on a pipe). Nothing can be left behind:
/// the file has no name from birth (or loses it at once where the file system cannot do that),
/// and is gone when closed.
class ScratchFile {
public:
    ScratchFile() = default;
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    /// Opens it for reading and writing; on failure ErrorText() says why.
    bool Open();
    QFile& File() { return m_file; }
    const QString& ErrorText() const { return m_error; }

private:
    QFile m_file;
    int m_fd = -1;  // ours to close, after m_file (see OutputFile::m_fd)
    QString m_error;
};

}  // namespace platform
