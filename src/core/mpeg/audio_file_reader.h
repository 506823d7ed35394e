#pragma once

#include <QFile>
#include <QString>

#include <cstdint>
#include <vector>

/// A buffered random-access reader of one file, through which all analysis reads go.
/// Offsets are 32-bit; a file of 4 GiB or more is refused. Bytes beyond the end of the file
/// read as zero.
class AudioFileReader {
public:
    static constexpr uint32_t kChunkSize = 1024;

    /// Opens the file and reads its first chunk. A fileSize of 0 is replaced by the file's size;
    /// any other value is left for the caller as its end of data. Throws MpaException.
    AudioFileReader(const QString& path, uint32_t& fileSize);
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    const QString& FileName() const { return m_fileName; }
    uint32_t GetSize() const;

    /// Reads count bytes at offset; returns how many the file delivered. Throws MpaException.
    uint32_t Read(uint8_t* destination, uint32_t offset, uint32_t count);

    /// count bytes starting at offset, refilling the buffer when they are not all inside it;
    /// with advance, offset grows by count. With alignEnd, a refill places the chunk so that
    /// the requested bytes end where it ends. Valid until the next call.
    const uint8_t* PeekBytes(uint32_t count, uint32_t& offset, bool advance = false, bool alignEnd = false);
    /// count (1 to 4) bytes as an unsigned number, least significant byte first.
    uint32_t ReadLittleEndian(uint32_t count, uint32_t& offset, bool advance = true);
    /// count (1 to 4) bytes as an unsigned number, most significant byte first.
    uint32_t ReadBigEndian(uint32_t count, uint32_t& offset, bool advance = true);

    /// Where the buffer starts and how many bytes its last fill delivered (for tests).
    uint32_t BufferStart() const { return m_bufferStart; }
    size_t BufferCapacity() const { return m_buffer.size(); }

private:
    [[noreturn]] void Throw(int32_t error, const char* function) const;

    mutable QFile m_file;
    QString m_fileName;
    std::vector<uint8_t> m_buffer;
    uint32_t m_bufferStart = 0;
    int64_t m_bufferFill = kChunkSize;
};
