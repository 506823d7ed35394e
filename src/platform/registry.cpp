#include "registry.h"

#include "known_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMutex>
#include <QSaveFile>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>

namespace platform {
namespace {

constexpr int kLockTimeoutMs = 10000;
constexpr qint64 kMaxStoreBytes = 4 * 1024 * 1024;

QString FullKeyPath(const QString& subKey)
{
    return QStringLiteral("HKEY_CURRENT_USER\\") + subKey;
}

// What a store file was when it was read. A write by this process or another changes it: an
// atomic replace gives a new inode, an edit in place a new change time.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    explicit FileStamp(const struct stat& st)
        : device(st.st_dev), inode(st.st_ino), size(st.st_size), modified(st.st_mtim), changed(st.st_ctim)
    {
    }
    bool operator==(const FileStamp& o) const
    {
        return device == o.device && inode == o.inode && size == o.size
               && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec
               && changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
    // File times are as coarse as the file system keeps them (up to 2 s): two writes that close
    // together may leave the same stamp, so a stamp that recent is never trusted.
    bool OldEnough() const
    {
        constexpr time_t kCoarsestTimes = 2;
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        return std::max(modified.tv_sec, changed.tv_sec) + kCoarsestTimes < now.tv_sec;
    }
};

struct LoadedStore {
    bool damaged = false;  // the file exists but is not a readable export
    RegHive hive;
    std::optional<FileStamp> stamp = {};  // of the file read, when it parsed
};

std::atomic<int> g_storeReads{0};

LoadedStore LoadStore(const QString& file)
{
    QFile f(file);
    if (!f.exists())
        return {};
    // Anything but a regular file of a sane size (a FIFO, a link to a device) is damaged; it is
    // never read whole, and a FIFO is never waited on.
    const QFileInfo info(file);
    if (!info.isFile() || info.size() > kMaxStoreBytes)
        return {true, {}};
    if (!f.open(QIODevice::ReadOnly))
        return {true, {}};
    // The stamp of what is read, not of the path: a replace while reading shows as a change.
    struct stat st {};
    const bool stamped = fstat(f.handle(), &st) == 0;
    const QByteArray text = f.read(kMaxStoreBytes + 1);
    if (text.size() > kMaxStoreBytes)
        return {true, {}};
    ++g_storeReads;
    auto hive = ParseRegistryExport(text);
    if (!hive)
        return {true, {}};
    return {false, std::move(*hive), stamped ? std::optional(FileStamp(st)) : std::nullopt};
}

// The store for reading: parsed once and kept while the file stays as it was read.
// Read-modify-writes never use it; they read the file afresh under the lock.
LoadedStore CachedStore(const QString& file)
{
    static QMutex mutex;
    static QString cachedFile;
    static LoadedStore cached;
    const QMutexLocker locker(&mutex);
    struct stat st {};
    if (cached.stamp && cachedFile == file && stat(QFile::encodeName(file).constData(), &st) == 0
        && FileStamp(st) == *cached.stamp)
        return cached;
    LoadedStore store = LoadStore(file);
    if (store.stamp && store.stamp->OldEnough()) {
        cachedFile = file;
        cached = store;
    } else {
        cached = {};
    }
    return store;
}

// Keeps a damaged store for the user to look at, never overwriting an earlier one.
bool SetAside(const QString& file)
{
    QString target = file + QStringLiteral(".bad");
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = file + QStringLiteral(".bad.%1").arg(n);
    if (!QFile::rename(file, target)) {
        qWarning("Settings file %s is damaged and could not be renamed aside", qPrintable(file));
        return false;
    }
    qWarning("Settings file %s was damaged; kept as %s", qPrintable(file), qPrintable(target));
    return true;
}

// Runs one locked read-modify-write of the store. The change returns false to skip saving.
LONG Modify(const std::function<bool(RegHive&)>& change)
{
    const QString file = RegistryFilePath();
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return ERROR_ACCESS_DENIED;
    QLockFile lock(file + QStringLiteral(".lock"));
    lock.setStaleLockTime(30000);
    if (!lock.tryLock(kLockTimeoutMs))
        return ERROR_ACCESS_DENIED;

    LoadedStore store = LoadStore(file);
    if (store.damaged && !SetAside(file))
        return ERROR_ACCESS_DENIED;
    if (!change(store.hive) && !store.damaged)
        return ERROR_SUCCESS;

    const QByteArray text = SerializeRegistryExport(store.hive);
    if (text.size() > kMaxStoreBytes) {
        // A store the reader would call damaged must never be written: every setting would be lost.
        qWarning("Settings file %s not changed: it would grow to %lld bytes, past the %lld a settings "
                 "file may have",
                 qPrintable(file), static_cast<long long>(text.size()), static_cast<long long>(kMaxStoreBytes));
        return ERROR_NOT_ENOUGH_QUOTA;
    }
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return ERROR_ACCESS_DENIED;
    if (out.write(text) != text.size() || !out.commit())
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

}  // namespace

int RegistryStoreReads()
{
    return g_storeReads;
}

QString RegistryFilePath()
{
    return ConfigFolder() + QStringLiteral("/Quorbel/Wendrake.reg");
}

LONG RegKey::Create(const QString& subKey, uint32_t access)
{
    Close();
    const QString path = FullKeyPath(subKey);
    const LONG result = Modify([&](RegHive& hive) {
        if (hive.contains(path))
            return false;
        hive[path];
        return true;
    });
    if (result != ERROR_SUCCESS)
        return result;
    m_path = path;
    m_access = access;
    m_open = true;
    return ERROR_SUCCESS;
}

LONG RegKey::Open(const QString& subKey, uint32_t access)
{
    Close();
    const QString path = FullKeyPath(subKey);
    const LoadedStore store = CachedStore(RegistryFilePath());
    if (store.damaged || !store.hive.contains(path))
        return ERROR_FILE_NOT_FOUND;
    m_path = path;
    m_access = access;
    m_open = true;
    return ERROR_SUCCESS;
}

LONG RegKey::QueryValue(const QString& name, uint32_t* type, void* data, uint32_t* size) const
{
    if (!m_open)
        return ERROR_INVALID_HANDLE;
    if (!(m_access & KEY_QUERY_VALUE))
        return ERROR_ACCESS_DENIED;
    const LoadedStore store = CachedStore(RegistryFilePath());
    const auto key = store.hive.constFind(m_path);
    if (key == store.hive.cend())
        return ERROR_FILE_NOT_FOUND;
    const auto value = key->constFind(name);
    if (value == key->cend())
        return ERROR_FILE_NOT_FOUND;

    if (type)
        *type = value->type;
    const auto needed = uint32_t(value->data.size());
    if (!size)
        return data ? ERROR_INVALID_HANDLE : ERROR_SUCCESS;
    if (data && *size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (data)
        std::memcpy(data, value->data.constData(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

LONG RegKey::SetValue(const QString& name, uint32_t type, const void* data, uint32_t size)
{
    if (!m_open)
        return ERROR_INVALID_HANDLE;
    if (!(m_access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    RegValue value{type, QByteArray(static_cast<const char*>(data), data ? qsizetype(size) : 0)};
    return Modify([&](RegHive& hive) {
        hive[m_path][name] = value;
        return true;
    });
}

void RegKey::Close()
{
    m_open = false;
    m_access = 0;
    m_path.clear();
}

}  // namespace platform
