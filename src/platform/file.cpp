/*
 * Wraps QFile so that a failed read, write or seek becomes a CFileException with the path and the
 * system's text. Open alone reports failure by its result, and the constructor turns that into an
 * exception.
 */
#include "file.h"

namespace platform {

CFileException::CFileException(QString fileName, QString systemText)
    : m_fileName(std::move(fileName)), m_systemText(std::move(systemText))
{
}

QString CFileException::GetErrorMessage() const
{
    return m_fileName.isEmpty() ? m_systemText : m_systemText + QStringLiteral(": ") + m_fileName;
}

CFile::CFile(const QString& path, OpenMode mode)
{
    if (!Open(path, mode))
        Throw();
}

bool CFile::Open(const QString& path, OpenMode mode)
{
    Close();
    // Stored before opening, so that an exception from a failed open can name the file.
    m_path = path;
    m_file.setFileName(path);
    switch (mode) {
    case modeRead: return m_file.open(QIODevice::ReadOnly);
    // ExistingOnly makes a missing file an error instead of creating it.
    case modeReadWrite: return m_file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly);
    case modeCreate: return m_file.open(QIODevice::ReadWrite | QIODevice::Truncate);
    }
    return false;
}

uint32_t CFile::Read(void* buffer, uint32_t count)
{
    const qint64 n = m_file.read(static_cast<char*>(buffer), count);
    if (n < 0)
        Throw();
    return uint32_t(n);
}

void CFile::Write(const void* buffer, uint32_t count)
{
    // A short write counts as a failure too.
    if (m_file.write(static_cast<const char*>(buffer), count) != qint64(count))
        Throw();
}

void CFile::Seek(int64_t position)
{
    if (!m_file.seek(position))
        Throw();
}

uint64_t CFile::GetLength() const
{
    return uint64_t(m_file.size());
}

void CFile::Close()
{
    if (m_file.isOpen())
        m_file.close();
}

void CFile::Throw() const
{
    // Reads the file's latest error, so it must run before another operation on m_file replaces
    // it.
    QString reason = m_file.errorString();
    if (reason.isEmpty())
        reason = QStringLiteral("Unknown error");
    throw CFileException(m_path, reason);
}

}  // namespace platform
