/*
 * Writes an output under a temporary name beside its target and renames it over the target on
 * Commit, so until then the target keeps its old content. Open chooses between this and writing
 * straight to a device or pipe; Write and WriteAt fill the file, and Discard, which the destructor
 * and a new Open also run, removes what was not committed. A fixed table of slots mirrors the
 * temporary paths, so a cleanup can unlink them without reaching the OutputFile objects.
 */
#include "output_file.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr char kTemporaryMarker[] = ".wendrake-";
constexpr char kTemporarySuffix[] = ".part";

// The temporary files being written, in a form a signal handler may read: fixed slots whose
// state says whether the path in them is complete.
enum SlotState : int { kSlotFree = 0, kSlotFilling = 1, kSlotReady = 2 };
struct Slot {
    std::atomic<int> state{kSlotFree};
    char path[4096];
};
std::array<Slot, 64> g_slots;

int Register(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    // The size leaves out the terminating NUL copied below, so 4095 bytes is the longest path that
    // fits.
    if (bytes.size() >= qsizetype(sizeof(Slot::path)))
        return -1;
    for (size_t i = 0; i < g_slots.size(); ++i) {
        int expected = kSlotFree;
        // The exchange lets just one thread claim a free slot. The cleanup skips kSlotFilling, so
        // it cannot see a half-copied path; kSlotReady is therefore stored last.
        if (g_slots[i].state.compare_exchange_strong(expected, kSlotFilling)) {
            std::memcpy(g_slots[i].path, bytes.constData(), size_t(bytes.size()) + 1);
            g_slots[i].state.store(kSlotReady);
            return int(i);
        }
    }
    return -1;  // more files in flight than slots: still written safely, only not removed by a signal
}

void Unregister(int slot)
{
    if (slot >= 0)
        g_slots[size_t(slot)].state.store(kSlotFree);
}

QString SystemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
    return FileIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_size),
                        int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

bool IsSameFile(const QString& source, const QString& target)
{
    const auto a = IdentityOf(source);
    const auto b = IdentityOf(target);
    if (a && b && a->device == b->device && a->inode == b->inode)
        return true;
    const QString canonical = QFileInfo(source).canonicalFilePath();
    // The canonical path of a missing file is empty, so without the check two missing files would
    // count as the same one.
    return !canonical.isEmpty() && canonical == QFileInfo(target).canonicalFilePath();
}

bool IsTemporaryOutputName(const QString& fileName)
{
    return fileName.startsWith(QLatin1Char('.')) && fileName.contains(QLatin1String(kTemporaryMarker))
           && fileName.endsWith(QLatin1String(kTemporarySuffix));
}

OutputFile::~OutputFile()
{
    Discard();
}

bool OutputFile::Fail(const QString& what)
{
    m_error = what;
    return false;
}

bool OutputFile::Open(const QString& target)
{
    // Must come before the fields below change: Discard reads m_committed, m_direct and
    // m_writePath to decide whether an earlier temporary has to go.
    Discard();
    m_error.clear();
    m_committed = false;
    m_target = target;
    struct stat st {};
    const bool exists = ::stat(QFile::encodeName(target).constData(), &st) == 0;
    // Devices, pipes and the process's own descriptors (/dev/stdout) are written as they are.
    m_direct = (exists && !S_ISREG(st.st_mode)) || target.startsWith(QLatin1String("/dev/"))
               || target.startsWith(QLatin1String("/proc/"));
    if (!m_direct && exists && QFileInfo(target).isSymLink())
        m_target =
            QFileInfo(target).canonicalFilePath();  // the file a link names is replaced, the link stays
    if (m_direct) {
        if (S_ISDIR(st.st_mode))
            return Fail(SystemText(EISDIR));
        m_writePath = m_target;
        m_file.setFileName(m_writePath);
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return Fail(m_file.errorString());
        m_seekable = !m_file.isSequential();
        return true;
    }

    const QFileInfo final(m_target);
    const QString folder = final.absolutePath();
    for (int attempt = 0; attempt < 100; ++attempt) {
        // For song.wav this gives a name like .song.wav.wendrake-0012abcd.part, which
        // IsTemporaryOutputName recognises. It lies in the target's own folder because rename
        // cannot cross file systems.
        const QString name =
            QLatin1Char('.') + final.fileName() + QLatin1String(kTemporaryMarker)
            + QStringLiteral("%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
            + QLatin1String(kTemporarySuffix);
        m_writePath = QDir(folder).filePath(name);
        m_file.setFileName(m_writePath);
        if (m_file.open(QIODevice::ReadWrite | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            m_registration = Register(m_writePath);
            // The rename brings in a new file, so the permissions of the one it replaces are
            // copied to it here.
            if (exists)
                m_file.setPermissions(QFile::permissions(m_target));
            m_seekable = true;
            return true;
        }
        if (m_file.error() != QFileDevice::OpenError || QFileInfo::exists(m_writePath) == false)
            break;  // not a name clash: the folder is missing or not writable
    }
    const QString reason = m_file.errorString();
    // Emptied so that Discard cannot remove a file this object did not create, such as one that
    // clashed on the last attempt.
    m_writePath.clear();
    return Fail(reason);
}

bool OutputFile::Write(const void* data, qint64 size)
{
    if (size <= 0)
        return true;
    const qint64 written = m_file.write(static_cast<const char*>(data), size);
    if (written == size)
        return true;
    if (written >= 0) {
        // A short write without an error: the next write says why (a full disk).
        const qint64 rest = size - written;
        // With 100 bytes asked for and 60 taken, this tries the last 40. An error is reported from
        // errno, and a second short count as a full disk.
        const ssize_t again =
            ::write(m_file.handle(), static_cast<const char*>(data) + written, size_t(rest));
        if (again == rest) {
            // The bytes went past QFile, so its idea of the position is behind; WriteAt relies on it.
            return !m_seekable || m_file.seek(m_file.pos() + rest) || Fail(m_file.errorString());
        }
        return Fail(SystemText(again < 0 ? errno : ENOSPC));
    }
    return Fail(m_file.errorString());
}

bool OutputFile::WriteAt(qint64 position, const void* data, qint64 size)
{
    // Kept so that the next Write carries on where it would have without this patch.
    const qint64 end = m_file.pos();
    if (!m_seekable || !m_file.seek(position))
        return Fail(m_file.errorString());
    return Write(data, size) && (m_file.seek(end) || Fail(m_file.errorString()));
}

bool OutputFile::Close()
{
    if (!m_file.isOpen())
        return true;
    const bool flushed = m_file.flush();
    m_file.close();
    return flushed || Fail(m_file.errorString());
}

bool OutputFile::Commit()
{
    if (m_writePath.isEmpty())
        return Fail(QStringLiteral("nothing was written"));
    if (m_file.isOpen()) {
        // The data must reach the disk before the rename, or a crash could leave the target's name
        // on incomplete content.
        if (!m_direct && ::fdatasync(m_file.handle()) != 0)
            return Fail(SystemText(errno));
        if (!Close())
            return false;
    }
    // When the rename fails, m_committed stays false and m_writePath stays set, so Discard still
    // removes the temporary.
    if (!m_direct
        && ::rename(QFile::encodeName(m_writePath).constData(), QFile::encodeName(m_target).constData()) != 0)
        return Fail(SystemText(errno));
    // Freed after the rename, so the cleanup knows the temporary for as long as it exists. The
    // exchange leaves -1, so a later Discard cannot free a slot that another file has since
    // claimed.
    Unregister(std::exchange(m_registration, -1));
    m_committed = true;
    m_writePath.clear();
    return true;
}

void OutputFile::Discard()
{
    if (m_file.isOpen())
        m_file.close();
    if (!m_committed && !m_direct && !m_writePath.isEmpty())
        QFile::remove(m_writePath);
    Unregister(std::exchange(m_registration, -1));
    m_writePath.clear();
}

void RemoveTemporaryOutputsInFlight()
{
    for (Slot& slot : g_slots) {
        if (slot.state.load() == kSlotReady)
            ::unlink(slot.path);
    }
}

}  // namespace platform
