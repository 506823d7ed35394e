#pragma once

#include <QString>

#include <sys/types.h>

#include <cstdint>
#include <vector>

struct mpg123_handle_struct;

namespace platform {

/// An MP3 file as libmpg123 reads it through mpg123_open_handle: up to the end of its stream (so
/// that bytes after the last frame are neither played nor counted), and through a buffer, so
/// that the decoder's small reads (a frame's header, then its body) are not each a system call.
/// Belongs to the handle's thread; must outlive the handle's use of it.
class Mpg123File {
public:
    Mpg123File() = default;
    ~Mpg123File();
    Mpg123File(const Mpg123File&) = delete;
    Mpg123File& operator=(const Mpg123File&) = delete;

    /// end: the stream's end in bytes, or -1 for the file's.
    bool Open(const QString& path, int64_t end = -1);
    /// Makes handle read this file: false when libmpg123 refuses.
    bool OpenIn(mpg123_handle_struct* handle);

    /// The calls libmpg123 reads and seeks with (file: this object), as read(2) and lseek(2)
    /// over the stream's bytes.
    static ssize_t Read(void* file, void* to, size_t bytes);
    static off_t Seek(void* file, off_t offset, int whence);

private:
    int m_fd = -1;
    int64_t m_end = 0;
    int64_t m_pos = 0;  // where libmpg123 reads next
    std::vector<uint8_t> m_buffer;
    int64_t m_bufferAt = 0;  // the file's bytes [m_bufferAt, + m_buffered) are in m_buffer
    int64_t m_buffered = 0;
};

}  // namespace platform
