#include "core/io/temporary_files.h"

#include "core/io/file.h"
#include "core/io/termination_signals.h"

#include <QFile>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <set>

namespace platform {
namespace {

constexpr char kTemporaryMarker[] = ".wendrake-";
constexpr char kTemporarySuffix[] = ".part";

// Fixed slots a signal handler may read: a slot's state says whether the path in it is
// complete. Every worker (at most 32) holds one output and perhaps one scratch file at a time,
// and a batch keeps up to 160 more open while their albums are measured.
enum SlotState : int { kSlotFree = 0, kSlotFilling = 1, kSlotReady = 2 };
struct Slot {
    std::atomic<int> state{kSlotFree};
    char path[4096];
};
std::array<Slot, 256> g_slots;

std::atomic<unsigned> g_counter{0};
std::atomic<int> g_creating{0};     // creations under way
std::atomic<bool> g_ending{false};  // a termination signal is removing the files

// Keeps the termination signals off this thread while it makes a file, so that the handler,
// which waits for creations under way, never runs on top of one.
class TerminationSignalsBlocked {
public:
    TerminationSignalsBlocked()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int signal : kTerminationSignals)
            sigaddset(&set, signal);
        pthread_sigmask(SIG_BLOCK, &set, &m_saved);
    }
    ~TerminationSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &m_saved, nullptr); }
    TerminationSignalsBlocked(const TerminationSignalsBlocked&) = delete;
    TerminationSignalsBlocked& operator=(const TerminationSignalsBlocked&) = delete;

private:
    sigset_t m_saved;
};

int TakeSlot(const QByteArray& path)
{
    for (size_t i = 0; i < g_slots.size(); ++i) {
        int expected = kSlotFree;
        if (g_slots[i].state.compare_exchange_strong(expected, kSlotFilling)) {
            std::memcpy(g_slots[i].path, path.constData(), size_t(path.size()) + 1);
            g_slots[i].state.store(kSlotReady);
            return int(i);
        }
    }
    return -1;
}

}  // namespace

int TemporaryFileGuard::Create(const QString& path, unsigned mode)
{
    Release();
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.size() >= qsizetype(sizeof(Slot::path))) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const TerminationSignalsBlocked blocked;
    g_creating.fetch_add(1);
    // Counted before looking: a handler that has not yet seen the count sees it, or this sees
    // the handler's flag.
    if (g_ending.load()) {
        g_creating.fetch_sub(1);
        errno = EINTR;
        return -1;
    }
    m_slot = TakeSlot(bytes);
    int fd = -1;
    if (m_slot < 0)
        errno = EMFILE;
    else
        fd = ::open(bytes.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    const int error = errno;
    // Held while any descriptor of it is open: a later run, here or on another machine that
    // shares the folder, leaves the file alone (RemoveAbandonedTemporaryFiles).
    if (fd >= 0)
        ::flock(fd, LOCK_EX | LOCK_NB);
    if (fd < 0)
        Release();  // the name was someone else's or nothing was made
    g_creating.fetch_sub(1);
    errno = error;
    return fd;
}

void TemporaryFileGuard::Release()
{
    if (m_slot >= 0)
        g_slots[size_t(m_slot)].state.store(kSlotFree);
    m_slot = -1;
}

QString UniqueTemporaryName(const QString& fileName)
{
    return QLatin1Char('.') + fileName + QLatin1String(kTemporaryMarker)
           + QString::number(::getpid(), 16) + QLatin1Char('-') + QString::number(g_counter.fetch_add(1), 16)
           + QLatin1String(kTemporarySuffix);
}

bool IsTemporaryOutputName(const QString& fileName)
{
    return fileName.startsWith(QLatin1Char('.')) && fileName.contains(QLatin1String(kTemporaryMarker))
           && fileName.endsWith(QLatin1String(kTemporarySuffix));
}

namespace {

// The process id in ".NAME.wendrake-PID-N.part", or 0 when the name is not exactly of that form.
pid_t TemporaryNameProcess(const char* name)
{
    const size_t length = std::strlen(name);
    const size_t suffix = sizeof kTemporarySuffix - 1;
    if (name[0] != '.' || length <= suffix + 1 || std::strcmp(name + length - suffix, kTemporarySuffix) != 0)
        return 0;
    const std::string_view body(name + 1, length - 1 - suffix);  // NAME.wendrake-PID-N
    const size_t marker = body.rfind(kTemporaryMarker);
    if (marker == std::string_view::npos || marker == 0)
        return 0;
    const std::string_view numbers = body.substr(marker + sizeof kTemporaryMarker - 1);
    const size_t dash = numbers.find('-');
    const auto hex = [](std::string_view digits) {
        return !digits.empty() && digits.size() <= 8
               && digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
    };
    if (dash == std::string_view::npos || !hex(numbers.substr(0, dash)) || !hex(numbers.substr(dash + 1)))
        return 0;
    const unsigned long pid = std::strtoul(std::string(numbers.substr(0, dash)).c_str(), nullptr, 16);
    return pid > 0 && pid <= 0x7fffffff ? pid_t(pid) : 0;
}

bool ProcessGone(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

int RemoveAbandonedTemporaryFiles(const QString& folder)
{
    const DirectoryHandle dir = OpenDirectory(AT_FDCWD, QFile::encodeName(folder).constData());
    if (!dir)
        return 0;
    const int at = ::dirfd(dir.get());
    int removed = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const pid_t pid = TemporaryNameProcess(entry->d_name);
        if (pid == 0 || pid == ::getpid() || !ProcessGone(pid))
            continue;
        struct stat named {};
        if (::fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)
            || named.st_uid != ::geteuid())
            continue;
        const int fd = ::openat(at, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {};
        // The lock is free only when no writer, on this machine or another, still has it open.
        const bool abandoned = ::fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev
                               && opened.st_ino == named.st_ino && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (abandoned && ::unlinkat(at, entry->d_name, 0) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

void RemoveAbandonedTemporaryFilesOnce(const QString& folder)
{
    static std::mutex mutex;
    static std::set<QString> cleared;
    {
        const std::lock_guard lock(mutex);
        if (!cleared.insert(folder).second)
            return;
    }
    RemoveAbandonedTemporaryFiles(folder);
}

void RemoveTemporaryOutputsInFlight()
{
    g_ending.store(true);
    while (g_creating.load() > 0) {
        // A creation on another thread, which takes no termination signal meanwhile: its file
        // is about to exist, and must be removed with the rest.
    }
    for (Slot& slot : g_slots) {
        if (slot.state.load() == kSlotReady)
            ::unlink(slot.path);
    }
}

}  // namespace platform
