/*
 * Keeps the encoder settings, the output options and single named strings as values under one
 * registry key. Each load or save opens that key anew; numbers are stored as 32-bit values and
 * texts as UTF-16 strings. Only CreateSettingsKey and WriteSettingString create the key: the two
 * functions that save settings and options give up when it cannot be opened, so it has to exist
 * before them. When loading, a number that is missing or of the wrong type becomes its default,
 * and the encoder values then pass through MendEncoderSettings, which pulls rates, mode and
 * quality back into range.
 */
#include "settings.h"

#include "engine/encoder_values.h"
#include "engine/log.h"
#include "platform/registry.h"
#include "platform/text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

using namespace platform;

const QString kSettingsKey = QStringLiteral("Software\\Quorbel\\Wendrake");

namespace {

constexpr uint32_t kOutputPathBytes = 511 * 2;  // paths of 512 units or more are ignored
constexpr uint32_t kSettingStringBytes = 512;

// One row ties a value name to a field by its byte offset, so loading and saving run over the same
// table. The field is copied as 4 raw bytes; a row for a field of another size would touch its
// neighbours or miss part of it.
struct EncoderValue {
    const char* name;
    size_t offset;  // of a 32-bit field in platform::BE_CONFIG
    int32_t defaultValue;
};

// In the order they are read and written.
constexpr std::array<EncoderValue, 10> kEncoderValues = {{
    {"BitRate", offsetof(platform::BE_CONFIG, dwBitrate), 128},
    {"Mode", offsetof(platform::BE_CONFIG, nMode), 0},
    {"VBR", offsetof(platform::BE_CONFIG, bEnableVBR), 0},
    {"VBRHeader", offsetof(platform::BE_CONFIG, bWriteVBRHeader), 0},
    {"MaxBitRate", offsetof(platform::BE_CONFIG, dwMaxBitrate), 128},
    {"VBRQuality", offsetof(platform::BE_CONFIG, nVBRQuality), 0},
    {"CRC", offsetof(platform::BE_CONFIG, bCRC), 0},
    {"Copyright", offsetof(platform::BE_CONFIG, bCopyright), 0},
    {"Original", offsetof(platform::BE_CONFIG, bOriginal), 0},
    {"Private", offsetof(platform::BE_CONFIG, bPrivate), 0},
}};

// A REG_DWORD of at most 4 bytes, else the default.
int32_t QueryDword(const RegKey& key, const char* name, int32_t defaultValue)
{
    uint32_t type = REG_NONE;
    uint32_t size = 4;
    // Zeroed first, so a value shorter than 4 bytes is filled up with zeros: the single byte 0x80
    // reads as 128 on a little-endian machine.
    uint8_t bytes[4] = {};
    if (key.QueryValue(QString::fromLatin1(name), &type, bytes, &size) != ERROR_SUCCESS || type != REG_DWORD)
        return defaultValue;
    int32_t value;
    std::memcpy(&value, bytes, 4);
    return value;
}

void SetDword(RegKey& key, const char* name, int32_t value)
{
    key.SetValue(QString::fromLatin1(name), REG_DWORD, &value, sizeof value);
}

void SetString(RegKey& key, const QString& name, const QString& text)
{
    const QByteArray data = ToUtf16Data(text);
    key.SetValue(name, REG_SZ, data.constData(), uint32_t(data.size()));
}

}  // namespace

void CreateSettingsKey()
{
    RegKey key;
    key.Create(kSettingsKey, KEY_READ | KEY_WRITE);
}

void LoadEncoderSettings(platform::BE_CONFIG& config)
{
    RegKey key;
    if (key.Open(kSettingsKey, KEY_READ) != ERROR_SUCCESS)
        return;
    auto* bytes = reinterpret_cast<uint8_t*>(&config);
    // Once the key is open, each listed field is overwritten: a missing BitRate gives 128 whatever
    // config held before. When the key cannot be opened, config stays as the caller passed it and
    // is not mended either.
    for (const EncoderValue& v : kEncoderValues) {
        const int32_t value = QueryDword(key, v.name, v.defaultValue);
        std::memcpy(bytes + v.offset, &value, sizeof value);
    }
    MendEncoderSettings(config);
}

void MendEncoderSettings(platform::BE_CONFIG& config)
{
    using namespace encoder_values;
    // stored is a 64-bit copy, so signed and unsigned fields compare alike and the log can show
    // the old number beside the new one.
    auto mend = [](const char* name, auto& field, int64_t stored, int64_t valid) {
        if (stored == valid)
            return;
        WriteLog(QStringLiteral("The stored %1 %2 is out of range; %3 is used")
                     .arg(QLatin1String(name))
                     .arg(stored)
                     .arg(valid));
        field = std::remove_reference_t<decltype(field)>(valid);
    };
    // Bit rates are stored unsigned; a value with the top bit set is read as negative.
    const auto rate = [](uint32_t stored) { return int64_t(int32_t(stored)); };
    // A stored 0xFFFFFFFF reaches NearestBitRate as -1, not as 4294967295, while the comparison
    // and the log keep the unsigned number.
    mend("BitRate", config.dwBitrate, config.dwBitrate, NearestBitRate(rate(config.dwBitrate)));
    mend("MaxBitRate", config.dwMaxBitrate, config.dwMaxBitrate, NearestBitRate(rate(config.dwMaxBitrate)));
    mend("Mode", config.nMode, config.nMode,
         std::clamp<int64_t>(config.nMode, 0, int64_t(kModeNames.size()) - 1));
    mend("VBRQuality", config.nVBRQuality, config.nVBRQuality,
         std::clamp<int64_t>(config.nVBRQuality, kBestVbrQuality, kLowestVbrQuality));
}

void SaveEncoderSettings(const platform::BE_CONFIG& config)
{
    RegKey key;
    if (key.Open(kSettingsKey, KEY_READ | KEY_WRITE) != ERROR_SUCCESS)
        return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&config);
    for (const EncoderValue& v : kEncoderValues) {
        int32_t value;
        std::memcpy(&value, bytes + v.offset, sizeof value);
        SetDword(key, v.name, value);
    }
}

void LoadOutputOptions(COutputOptions& options)
{
    RegKey key;
    if (key.Open(kSettingsKey, KEY_READ) != ERROR_SUCCESS)
        return;

    QByteArray path(kOutputPathBytes, '\0');
    uint32_t type = REG_NONE;
    uint32_t size = kOutputPathBytes;
    // The query leaves the value's real size in size. The data must be whole 16-bit units ending
    // in a zero unit: "C:" is 6 bytes with its terminator, and 7 bytes are refused. A refused or
    // missing path leaves the one in options alone.
    if (key.QueryValue(QStringLiteral("OutputPath"), &type, path.data(), &size) == ERROR_SUCCESS
        && (type == REG_SZ || type == REG_EXPAND_SZ)  // an expandable string is taken literally
        && size >= 2 && size % 2 == 0 && path[size - 1] == 0 && path[size - 2] == 0)
        options.SetOutputPath(FromUtf16Data(path.constData(), size));

    // Unlike the path, a missing number does not keep what options held: it is reset to that of a
    // fresh COutputOptions.
    const COutputOptions defaults;
    options.SetOutputOpt(QueryDword(key, "OutputOpt", defaults.OutputOpt()));
    options.SetOutputOpen(QueryDword(key, "OutputOpen", defaults.OutputOpen()));
    options.SetPromptForOverwrite(QueryDword(key, "PromptForOverwrite", defaults.PromptForOverwrite()));
    options.SetDeleteOriginal(QueryDword(key, "DeleteOriginal", defaults.DeleteOriginal()));
    options.SetPlaySound(QueryDword(key, "PlaySound", defaults.PlaySound()));
    options.SetSimultaneousJobs(QueryDword(key, "SimultaneousJobs", defaults.SimultaneousJobs()));
    options.SetCopyTags(QueryDword(key, "CopyTags", defaults.CopyTags()));
}

void SaveOutputOptions(const COutputOptions& options)
{
    RegKey key;
    if (key.Open(kSettingsKey, KEY_READ | KEY_WRITE) != ERROR_SUCCESS) {
        WriteLog(QStringLiteral("Failed to create registry keys"));
        return;
    }
    SetString(key, QStringLiteral("OutputPath"), options.OutputPath());
    SetDword(key, "OutputOpt", options.OutputOpt());
    SetDword(key, "OutputOpen", options.OutputOpen());
    SetDword(key, "PromptForOverwrite", options.PromptForOverwrite());
    SetDword(key, "DeleteOriginal", options.DeleteOriginal());
    SetDword(key, "PlaySound", options.PlaySound());
    SetDword(key, "SimultaneousJobs", options.SimultaneousJobs());
    SetDword(key, "CopyTags", options.CopyTags());
}

void ReadSettingString(const QString& name, QString& value)
{
    RegKey key;
    if (key.Open(kSettingsKey, KEY_READ) != ERROR_SUCCESS)
        return;
    // The query may fill at most 512 of these 1024 zeroed bytes, so zeros always follow the text,
    // even when its data has no terminator.
    QByteArray buffer(1024, '\0');
    uint32_t size = kSettingStringBytes;
    if (key.QueryValue(name, nullptr, buffer.data(), &size) == ERROR_SUCCESS)
        value = FromUtf16Data(buffer.constData(), buffer.size());
}

void WriteSettingString(const QString& name, const QString& value)
{
    RegKey key;
    if (key.Open(kSettingsKey, KEY_ALL_ACCESS) != ERROR_SUCCESS
        && key.Create(kSettingsKey, KEY_ALL_ACCESS) != ERROR_SUCCESS) {
        WriteLog(QStringLiteral("Failed to create registry keys"));
        return;
    }
    SetString(key, name, value);
}
