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
std::atomic<uint64_t> g_locks{0};

// The store as its file holds it: empty when there is no file; failed, saying why, when it is
// damaged.
Result<RegHive> ParseStore(const QString& file)
{
    ++g_parses;
    const auto damaged = [](QString why) { return Result<RegHive>::Failed(std::move(why)); };
    QFile f(file);
    if (!f.exists())
        return RegHive{};
    // Anything but a regular file of a sane size (a FIFO, a link to a device) is damaged; it is
    // never read whole, and a FIFO is never waited on.
    const QFileInfo info(file);
    if (!info.isFile())
        return damaged(QStringLiteral("it is not a regular file"));
    if (info.size() > kMaxStoreBytes)
        return damaged(QStringLiteral("it is larger than a settings file may be"));
    if (!f.open(QIODevice::ReadOnly))
        return damaged(f.errorString());
    const QByteArray text = f.read(kMaxStoreBytes + 1);
    if (text.size() > kMaxStoreBytes)
        return damaged(QStringLiteral("it is larger than a settings file may be"));
    return ParseRegistryExport(text);
}

Result<RegHive> LoadStore(const QString& file)
{
    const std::optional<FileState> before = StateOf(file);
    StoreCache& cache = Cache();
    if (before) {
        std::lock_guard lock(cache.mutex);
        if (cache.valid && cache.file == file && cache.state == *before)
            return cache.hive;
    }
    Result<RegHive> store = ParseStore(file);
    // Kept only when the file did not change while it was read.
    if (const std::optional<FileState> after = StateOf(file); store && before && after && *after == *before) {
        std::lock_guard lock(cache.mutex);
        cache.file = file;
        cache.state = *after;
        cache.hive = *store;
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
Result<Stored> Modify(const std::function<bool(RegHive&)>& change)
{
    const auto fails = [](QString why) { return Result<Stored>::Failed(std::move(why)); };
    const QString file = RegistryFilePath();
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder))
        return fails(QStringLiteral("the folder %1 cannot be made").arg(folder));
    QLockFile lock(file + QStringLiteral(".lock"));
    lock.setStaleLockTime(30000);
    ++g_locks;
    if (!lock.tryLock(kLockTimeoutMs))
        return fails(lock.error() == QLockFile::LockFailedError
                         ? QStringLiteral("%1 is being written by another program").arg(file)
                         : QStringLiteral("%1 cannot be locked").arg(file));

    Result<RegHive> store = LoadStore(file);
    if (!store && !SetAside(file))
        return fails(QStringLiteral("%1 is damaged (%2) and cannot be renamed aside").arg(file, store.Reason()));
    RegHive hive = store ? std::move(*store) : RegHive();
    if (!change(hive) && store)
        return Stored::Written;

    const QByteArray text = SerializeRegistryExport(hive);
    if (text.size() > kMaxStoreBytes) {
        // A store the reader would call damaged must never be written: every setting would be lost.
        qWarning("Settings file %s not changed: it would grow to %lld bytes, past the %lld a settings "
                 "file may have",
                 qPrintable(file), static_cast<long long>(text.size()), static_cast<long long>(kMaxStoreBytes));
        return Stored::TooLarge;
    }
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit())
        return fails(QStringLiteral("%1 cannot be written: %2").arg(file, out.errorString()));
    // What was just written is what the next read would parse; the lock keeps other writers out.
    if (const std::optional<FileState> state = StateOf(file)) {
        StoreCache& cache = Cache();
        std::lock_guard cacheLock(cache.mutex);
        cache.file = file;
        cache.state = *state;
        cache.hive = std::move(hive);
        cache.valid = true;
    }
    return Stored::Written;
}

// The registry's code for a change of the store.
LONG CodeOf(const Result<Stored>& stored)
{
    if (!stored)
        return ERROR_ACCESS_DENIED;
    return *stored == Stored::TooLarge ? ERROR_NOT_ENOUGH_QUOTA : ERROR_SUCCESS;
}

}  // namespace

uint64_t RegistryStoreParses()
{
    return g_parses;
}

uint64_t RegistryStoreLocks()
{
    return g_locks;
}

QString RegistryFilePath()
{
    return ConfigFolder() + QStringLiteral("/Quorbel/Wendrake.reg");
}

Result<RegKeyValues> ReadStoredKey(const QString& subKey)
{
    const QString file = RegistryFilePath();
    const Result<RegHive> store = LoadStore(file);
    if (!store)
        return Result<RegKeyValues>::Failed(QStringLiteral("%1 is damaged: %2").arg(file, store.Reason()));
    const auto key = store->constFind(FullKeyPath(subKey));
    if (key == store->cend())
        return Result<RegKeyValues>::Failed(QStringLiteral("%1 has no key %2").arg(file, subKey));
    return *key;
}

Result<Stored> CreateStoredKey(const QString& subKey)
{
    const QString path = FullKeyPath(subKey);
    return Modify([&](RegHive& hive) {
        if (hive.contains(path))
            return false;
        hive[path];
        return true;
    });
}

Result<Stored> StoreValues(const QString& subKey, const RegKeyValues& values)
{
    const QString path = FullKeyPath(subKey);
    return Modify([&](RegHive& hive) {
        RegKeyValues& key = hive[path];
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            key[it.key()] = it.value();
        return true;
    });
}

LONG RegKey::Create(const QString& subKey, uint32_t access)
{
    Close();
    if (const LONG result = CodeOf(CreateStoredKey(subKey)); result != ERROR_SUCCESS)
        return result;
    m_subKey = subKey;
    m_access = access;
    m_open = true;
    return ERROR_SUCCESS;
}

LONG RegKey::Open(const QString& subKey, uint32_t access)
{
    Close();
    if (!ReadStoredKey(subKey))
        return ERROR_FILE_NOT_FOUND;
    m_subKey = subKey;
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
    const Result<RegKeyValues> key = ReadStoredKey(m_subKey);
    if (!key)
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
    RegKeyValues values;
    values.insert(name, RegValue{type, QByteArray(static_cast<const char*>(data), data ? qsizetype(size) : 0)});
    return CodeOf(StoreValues(m_subKey, values));
}

void RegKey::Close()
{
    m_open = false;
    m_access = 0;
    m_subKey.clear();
}

}  // namespace platform
