#include "core/settings/registry.h"

#include "core/io/known_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>

namespace platform {
namespace {

constexpr int kLockTimeoutMs = 10000;
constexpr qint64 kMaxStoreBytes = 4 * 1024 * 1024;

QString FullKeyPath(const QString& subKey)
{
    return QStringLiteral("HKEY_CURRENT_USER\\") + subKey;
}

struct LoadedStore {
    bool damaged = false;  // the file exists but is not a readable export
    RegHive hive;
};

// What tells one state of the store's file from another: every save replaces the file (a new
// inode), and a change in place moves its size or its change time.
struct FileState {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FileState& other) const
    {
        auto same = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
        return device == other.device && inode == other.inode && size == other.size
               && same(modified, other.modified) && same(changed, other.changed);
    }
};

std::optional<FileState> StateOf(const QString& file)
{
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileState{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

// The store as last parsed, kept while its file stays as it was: reading a setting costs a
// stat, not a parse, and another process's save is still seen at the next read.
struct StoreCache {
    std::mutex mutex;
    QString file;
    FileState state;
    RegHive hive;
    bool valid = false;
};

StoreCache& Cache()
{
    static StoreCache cache;
    return cache;
}

std::atomic<uint64_t> g_parses{0};

LoadedStore ParseStore(const QString& file)
{
    ++g_parses;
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
    const QByteArray text = f.read(kMaxStoreBytes + 1);
    if (text.size() > kMaxStoreBytes)
        return {true, {}};
    auto hive = ParseRegistryExport(text);
    if (!hive)
        return {true, {}};
    return {false, std::move(*hive)};
}

LoadedStore LoadStore(const QString& file)
{
    const std::optional<FileState> before = StateOf(file);
    StoreCache& cache = Cache();
    if (before) {
        std::lock_guard lock(cache.mutex);
        if (cache.valid && cache.file == file && cache.state == *before)
            return {false, cache.hive};
    }
    LoadedStore store = ParseStore(file);
    // Kept only when the file did not change while it was read.
    if (const std::optional<FileState> after = StateOf(file); !store.damaged && before && after && *after == *before) {
        std::lock_guard lock(cache.mutex);
        cache.file = file;
        cache.state = *after;
        cache.hive = store.hive;
        cache.valid = true;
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
    // What was just written is what the next read would parse; the lock keeps other writers out.
    if (const std::optional<FileState> state = StateOf(file)) {
        StoreCache& cache = Cache();
        std::lock_guard cacheLock(cache.mutex);
        cache.file = file;
        cache.state = *state;
        cache.hive = std::move(store.hive);
        cache.valid = true;
    }
    return ERROR_SUCCESS;
}

}  // namespace

uint64_t RegistryStoreParses()
{
    return g_parses;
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
    const LoadedStore store = LoadStore(RegistryFilePath());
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
    const LoadedStore store = LoadStore(RegistryFilePath());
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
