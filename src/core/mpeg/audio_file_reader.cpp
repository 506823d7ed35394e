/*
 * Serves reads at any 32-bit offset from one buffered chunk of an open file. PeekBytes hands out a
 * pointer into that chunk and goes to the file through Read only when the wanted bytes are not all
 * inside it; the two integer readers are built on PeekBytes. The buffer's start and fill tell
 * which file bytes the chunk stands for. Failures leave as MpaException.
 */
#include "core/mpeg/audio_file_reader.h"

#include "core/mpeg/mpa_exception.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr qint64 kLargestFile = qint64(UINT32_MAX);  // 32-bit offsets must reach every byte

}  // namespace

AudioFileReader::AudioFileReader(const QString& path, uint32_t& fileSize)
    : m_file(path), m_fileName(path), m_buffer(kChunkSize, 0)
{
    if (!m_file.open(QIODevice::ReadOnly))
        throw MpaException(MpaException::ErrOpenFile, path, QStringLiteral("CreateFile"), true,
                            m_file.errorString());
    if (fileSize == 0)
        fileSize = GetSize();
    else
        GetSize();                         // still refuses a file too large for 32-bit offsets
    Read(m_buffer.data(), 0, kChunkSize);  // the rest of the chunk stays zero
    // A file of 300 bytes still counts as 1024 filled, so offsets 300 to 1023 are served as zeros
    // without another read.
    m_bufferFill = kChunkSize;
}

uint32_t AudioFileReader::GetSize() const
{
    const qint64 size = m_file.size();
    if (size < 0 || size > kLargestFile)
        Throw(MpaException::ErrReadFile, "GetFileSize");
    return uint32_t(size);
}

uint32_t AudioFileReader::Read(uint8_t* destination, uint32_t offset, uint32_t count)
{
    if (!m_file.seek(offset))
        Throw(MpaException::ErrSetPosition, "SetFilePointer");
    const qint64 n = m_file.read(reinterpret_cast<char*>(destination), count);
    if (n < 0)
        Throw(MpaException::ErrReadFile, "ReadFile");
    return uint32_t(n);
}

const uint8_t* AudioFileReader::PeekBytes(uint32_t count, uint32_t& offset, bool advance, bool alignEnd)
{
    // With start 0 and fill 1024, 4 bytes at 1020 are inside (1024 - 1020 = 4) but at 1021 they
    // are not. Signed arithmetic lets an offset past the fill go negative instead of wrapping.
    const bool inside =
        m_bufferStart <= offset && m_bufferFill - int64_t(offset) + int64_t(m_bufferStart) >= int64_t(count);
    if (!inside) {
        uint32_t chunk = kChunkSize;
        if (count > kChunkSize) {
            m_buffer.assign(count, 0);
            chunk = count;
        }
        // Never after offset; 64-bit so that a probe near the top of the range cannot wrap.
        uint32_t start = offset;
        // 128 bytes wanted at 5000 start the chunk at 5128 - 1024 = 4104; an end below the chunk
        // size starts it at 0.
        if (alignEnd)
            start = uint64_t(offset) + count < chunk ? 0 : uint32_t(uint64_t(offset) + count - chunk);
        const uint32_t delivered = Read(m_buffer.data(), start, chunk);
        // Bytes beyond the end of the file read as zero, so the whole chunk counts as filled.
        std::fill(m_buffer.begin() + delivered, m_buffer.begin() + chunk, 0);
        m_bufferStart = start;
        m_bufferFill = chunk;
    }
    const uint8_t* result = m_buffer.data() + (offset - m_bufferStart);
    if (advance)
        offset += count;
    return result;
}

uint32_t AudioFileReader::ReadLittleEndian(uint32_t count, uint32_t& offset, bool advance)
{
    // A count of 0 reads one byte and 7 reads four; offset grows by the clamped count.
    count = std::clamp<uint32_t>(count, 1, 4);
    const uint8_t* bytes = PeekBytes(count, offset, advance);
    uint32_t value = 0;
    for (uint32_t i = 0; i < count; ++i)
        value |= uint32_t(bytes[i]) << (8 * i);
    return value;
}

uint32_t AudioFileReader::ReadBigEndian(uint32_t count, uint32_t& offset, bool advance)
{
    count = std::clamp<uint32_t>(count, 1, 4);
    const uint8_t* bytes = PeekBytes(count, offset, advance);
    uint32_t value = 0;
    // The bytes 10 02 (hex) give 4098 here and 528 in ReadLittleEndian.
    for (uint32_t i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

void AudioFileReader::Throw(int32_t error, const char* function) const
{
    throw MpaException(MpaException::ErrorID(error), m_fileName, QString::fromLatin1(function), true,
                        m_file.errorString());
}
