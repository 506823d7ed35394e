#pragma once

#include <QFile>
#include <QString>

#include <cstdint>

namespace platform {

/// A file error: what the system said, and about which file.
class CFileException {
public:
    CFileException(QString fileName, QString systemText);
    const QString& FileName() const { return m_fileName; }
    const QString& SystemText() const { return m_systemText; }
    /// "<system text>: <file name>", the text a job writes to the log.
    QString GetErrorMessage() const;

private:
    QString m_fileName;
    QString m_systemText;
};

/// A binary file whose operations throw CFileException on failure. Closes on destruction.
class CFile {
public:
    enum OpenMode { modeRead, modeReadWrite, modeCreate };  // modeCreate truncates or creates

    CFile() = default;
    CFile(const QString& path, OpenMode mode);  // throws
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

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

}  // namespace platform
