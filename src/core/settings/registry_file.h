#pragma once

#include "core/base/result.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <cstdint>

namespace platform {

// Value types, with the numbers the export format's hex(N) uses.
constexpr uint32_t REG_NONE = 0;
constexpr uint32_t REG_SZ = 1;
constexpr uint32_t REG_EXPAND_SZ = 2;
constexpr uint32_t REG_BINARY = 3;
constexpr uint32_t REG_DWORD = 4;

struct RegValue {
    uint32_t type = REG_NONE;
    QByteArray data;  // as stored: strings are UTF-16LE with their terminating NUL
    bool operator==(const RegValue&) const = default;
};

using RegKeyValues = QMap<QString, RegValue>;  // value name ("" is the key's default value)
using RegHive = QMap<QString, RegKeyValues>;   // full key path → its values

/// Parses registry export text ("Windows Registry Editor Version 5.00", sections, value lines).
/// Fails, saying where, when the text is not a well-formed export: a damaged store.
Result<RegHive> ParseRegistryExport(const QByteArray& text);

/// Writes the export text that ParseRegistryExport reads back to the same hive.
QByteArray SerializeRegistryExport(const RegHive& hive);

}  // namespace platform
