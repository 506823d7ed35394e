/*
 * Gives libmpg123 read and seek callbacks over a file that appears to end at m_end. Open fixes
 * that end, OpenIn hands the callbacks and this object to the handle, and from then on the library
 * drives Read and Seek. The two share m_pos as the position, since pread ignores the descriptor's
 * own offset.
 */
#include "core/audio/mpg123_file.h"

#include <QFile>

#include <mpg123.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// Some fifty frames at 128 kbit/s a read; a request this long or longer goes straight to the file.
constexpr int64_t kBufferBytes = 64 * 1024;

}  // namespace

Mpg123File::~Mpg123File()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool Mpg123File::Open(const QString& path, int64_t end)
{
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const off_t size = m_fd >= 0 ? ::lseek(m_fd, 0, SEEK_END) : -1;
    // An end past the file is cut back: 1000 asked of an 800-byte file gives 800.
    m_end = end >= 0 ? std::min<int64_t>(end, size) : size;
    return m_fd >= 0 && size >= 0;
}

bool Mpg123File::OpenIn(mpg123_handle_struct* handle)
{
    return mpg123_replace_reader_handle(handle, &Mpg123File::Read, &Mpg123File::Seek, nullptr) == MPG123_OK
           && mpg123_open_handle(handle, this) == MPG123_OK;
}

ssize_t Mpg123File::Read(void* file, void* to, size_t bytes)
{
    auto* f = static_cast<Mpg123File*>(file);
    auto* out = static_cast<uint8_t*>(to);
    // At or past m_end this is 0, so the loop is skipped and the 0 returned reads as end of file.
    int64_t wanted = std::min<int64_t>(int64_t(bytes), std::max<int64_t>(f->m_end - f->m_pos, 0));
    ssize_t done = 0;
    while (wanted > 0) {
        if (f->m_pos >= f->m_bufferAt && f->m_pos < f->m_bufferAt + f->m_buffered) {
            const int64_t n = std::min(wanted, f->m_bufferAt + f->m_buffered - f->m_pos);
            std::memcpy(out + done, f->m_buffer.data() + (f->m_pos - f->m_bufferAt), size_t(n));
            f->m_pos += n;
            done += ssize_t(n);
            wanted -= n;
            continue;
        }
        if (wanted >= kBufferBytes) {
            const ssize_t n = ::pread(f->m_fd, out + done, size_t(wanted), f->m_pos);
            if (n <= 0)
                return done > 0 ? done : n;
            f->m_pos += n;
            return done + n;
        }
        f->m_buffer.resize(size_t(kBufferBytes));
        const ssize_t n = ::pread(f->m_fd, f->m_buffer.data(),
                                  size_t(std::min(kBufferBytes, f->m_end - f->m_pos)), f->m_pos);
        if (n <= 0) {
            f->m_buffered = 0;
            // Bytes already copied are reported first; m_pos stands after them, so the next call
            // tries again from there.
            return done > 0 ? done : n;
        }
        f->m_bufferAt = f->m_pos;
        f->m_buffered = n;
    }
    return done;
}

off_t Mpg123File::Seek(void* file, off_t offset, int whence)
{
    auto* f = static_cast<Mpg123File*>(file);
    const int64_t from = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->m_pos : f->m_end;
    if (from + offset < 0 || from + offset > f->m_end)
        return -1;
    // The buffer is left as it is, since Read checks m_pos against its range each time; a short
    // seek back can be served without a system call.
    return off_t(f->m_pos = from + offset);
}

}  // namespace platform
