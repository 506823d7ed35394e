#pragma once

#include "core/settings/registry_file.h"

#include <QString>

#include <cstdint>

namespace platform {

// Result codes, as the callers of a registry expect them.
using LONG = int32_t;
constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_NOT_ENOUGH_QUOTA = 1816;  // the store would grow past what it may hold

// Access rights; only the query and set bits are checked.
constexpr uint32_t KEY_QUERY_VALUE = 0x0001;
constexpr uint32_t KEY_SET_VALUE = 0x0002;
constexpr uint32_t KEY_READ = 0x20019;
constexpr uint32_t KEY_WRITE = 0x20006;
constexpr uint32_t KEY_ALL_ACCESS = 0xF003F;

/// The current user's store: <config>/Quorbel/Wendrake.reg. It is parsed once and kept while
/// the file stays as it was; a file replaced or changed since (another running copy's save) is
/// parsed again at the next read, so that copy's values are seen.
QString RegistryFilePath();
/// How many times a store was parsed in this process (for tests and the benchmark).
uint64_t RegistryStoreParses();
/// How many times the store was locked to be changed in this process (for tests): a lock costs a
/// lock file written to disk and removed.
uint64_t RegistryStoreLocks();

/// The values of a key under HKEY_CURRENT_USER, or why there are none: the key is missing, or
/// the store is damaged (it reads as empty).
Result<RegKeyValues> ReadStoredKey(const QString& subKey);
/// What a change of the store came to: written (or already as asked), or refused because the
/// store would grow larger than a store may be, and so unreadable (said in a warning; the store
/// is left as it was).
enum class Stored { Written, TooLarge };
/// Makes the key when it is missing. Fails with the reason when the store cannot be changed.
Result<Stored> CreateStoredKey(const QString& subKey);
/// Writes the values into the key, all in one locked change; fails when the key is missing or
/// the store cannot be changed.
Result<Stored> StoreValues(const QString& subKey, const RegKeyValues& values);

/// An open key under HKEY_CURRENT_USER, for callers that expect a registry's codes. Every write is a locked read-modify-write of the
/// whole store followed by an atomic replace, so two processes never lose each other's values.
/// A damaged store reads as empty and is renamed aside (".bad") before anything is written.
/// A write that would make the store larger than a store may be (and so unreadable) is refused
/// with ERROR_NOT_ENOUGH_QUOTA and a warning, and the store is left as it was.
class RegKey {
public:
    RegKey() = default;
    ~RegKey() { Close(); }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    /// Opens the key, creating it (and saving the store) when it is missing; ERROR_ACCESS_DENIED
    /// when the store cannot be changed.
    LONG Create(const QString& subKey, uint32_t access);
    /// Opens an existing key; ERROR_FILE_NOT_FOUND when it is missing or the store is damaged.
    LONG Open(const QString& subKey, uint32_t access);
    /// Windows semantics: data may be null to ask for the size; a buffer that is too small
    /// gives ERROR_MORE_DATA with *size set to what is needed.
    LONG QueryValue(const QString& name, uint32_t* type, void* data, uint32_t* size) const;
    LONG SetValue(const QString& name, uint32_t type, const void* data, uint32_t size);
    void Close();
    bool IsOpen() const { return m_open; }

private:
    QString m_subKey;  // under HKEY_CURRENT_USER
    uint32_t m_access = 0;
    bool m_open = false;
};

}  // namespace platform
