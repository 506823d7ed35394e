#include "core/settings/settings.h"

#include "core/io/log.h"
#include "core/settings/registry.h"
#include "core/base/text.h"

#include <array>
#include <cstring>

using namespace platform;

const QString kSettingsKey = QStringLiteral("Software\\Quorbel\\Wendrake");

namespace {

using setting_values::Number;

constexpr uint32_t kSettingStringBytes = 512;

// Each encoder setting as the store holds it (32 bits), in the order the values are read and
// written.
struct EncoderField {
    const Number* value;
    int32_t (*get)(const EncoderSettings&);
    void (*set)(EncoderSettings&, int32_t);
};
constexpr std::array<EncoderField, 15> kEncoderFields = {{
    {&setting_values::kBitRate, [](const EncoderSettings& s) { return int32_t(s.bitRate); },
     [](EncoderSettings& s, int32_t v) { s.bitRate = uint32_t(v); }},
    {&setting_values::kMode, [](const EncoderSettings& s) { return int32_t(s.mode); },
     [](EncoderSettings& s, int32_t v) { s.mode = platform::ChannelMode(v); }},
    {&setting_values::kVbr, [](const EncoderSettings& s) { return s.vbr; },
     [](EncoderSettings& s, int32_t v) { s.vbr = v; }},
    {&setting_values::kVbrHeader, [](const EncoderSettings& s) { return s.vbrHeader; },
     [](EncoderSettings& s, int32_t v) { s.vbrHeader = v; }},
    {&setting_values::kMaxBitRate, [](const EncoderSettings& s) { return int32_t(s.maxBitRate); },
     [](EncoderSettings& s, int32_t v) { s.maxBitRate = uint32_t(v); }},
    {&setting_values::kVbrQuality, [](const EncoderSettings& s) { return s.vbrQuality; },
     [](EncoderSettings& s, int32_t v) { s.vbrQuality = v; }},
    {&setting_values::kCrc, [](const EncoderSettings& s) { return s.crc; },
     [](EncoderSettings& s, int32_t v) { s.crc = v; }},
    {&setting_values::kCopyright, [](const EncoderSettings& s) { return s.copyright; },
     [](EncoderSettings& s, int32_t v) { s.copyright = v; }},
    {&setting_values::kOriginal, [](const EncoderSettings& s) { return s.original; },
     [](EncoderSettings& s, int32_t v) { s.original = v; }},
    {&setting_values::kPrivate, [](const EncoderSettings& s) { return s.privateBit; },
     [](EncoderSettings& s, int32_t v) { s.privateBit = v; }},
    {&setting_values::kNoReservoir, [](const EncoderSettings& s) { return s.noReservoir; },
     [](EncoderSettings& s, int32_t v) { s.noReservoir = v; }},
    {&setting_values::kFlacLevel, [](const EncoderSettings& s) { return s.flacLevel; },
     [](EncoderSettings& s, int32_t v) { s.flacLevel = v; }},
    {&setting_values::kOpusBitRate, [](const EncoderSettings& s) { return s.opusBitRate; },
     [](EncoderSettings& s, int32_t v) { s.opusBitRate = v; }},
    {&setting_values::kVorbisQuality, [](const EncoderSettings& s) { return s.vorbisQuality; },
     [](EncoderSettings& s, int32_t v) { s.vorbisQuality = v; }},
    {&setting_values::kOutputFormat, [](const EncoderSettings& s) { return s.outputFormat; },
     [](EncoderSettings& s, int32_t v) { s.outputFormat = v; }},
}};

// The numbers of OutputSettings, in the order they are read and written (after OutputPath).
struct OptionsField {
    const Number* value;
    int32_t (OutputSettings::*get)() const;
    void (OutputSettings::*set)(int32_t);
};
constexpr std::array<OptionsField, 10> kOptionsFields = {{
    {&setting_values::kOutputOpt, &OutputSettings::OutputOpt, &OutputSettings::SetOutputOpt},
    {&setting_values::kOutputOpen, &OutputSettings::OutputOpen, &OutputSettings::SetOutputOpen},
    {&setting_values::kPromptForOverwrite, &OutputSettings::PromptForOverwrite,
     &OutputSettings::SetPromptForOverwrite},
    {&setting_values::kDeleteOriginal, &OutputSettings::DeleteOriginal, &OutputSettings::SetDeleteOriginal},
    {&setting_values::kPlaySound, &OutputSettings::PlaySound, &OutputSettings::SetPlaySound},
    {&setting_values::kSimultaneousJobs, &OutputSettings::SimultaneousJobs,
     &OutputSettings::SetSimultaneousJobs},
    {&setting_values::kCopyTags, &OutputSettings::CopyTags, &OutputSettings::SetCopyTags},
    {&setting_values::kReplayGain, &OutputSettings::ReplayGain, &OutputSettings::SetReplayGain},
    {&setting_values::kCopyCover, &OutputSettings::CopyCover, &OutputSettings::SetCopyCover},
    {&setting_values::kId3v2Version, &OutputSettings::Id3v2Version, &OutputSettings::SetId3v2Version},
}};

// The texts of OutputSettings, read and written before the numbers.
struct OptionsText {
    const setting_values::Text* value;
    const QString& (OutputSettings::*get)() const;
    void (OutputSettings::*set)(const QString&);
};
constexpr std::array<OptionsText, 2> kOptionsTexts = {{
    {&setting_values::kOutputPath, &OutputSettings::OutputPath, &OutputSettings::SetOutputPath},
    {&setting_values::kNamePattern, &OutputSettings::NamePattern, &OutputSettings::SetNamePattern},
}};

// A REG_DWORD of at most 4 bytes, else the declared default.
int32_t QueryNumber(const RegKey& key, const Number& number)
{
    uint32_t type = REG_NONE;
    uint32_t size = 4;
    uint8_t bytes[4] = {};
    if (key.QueryValue(QString::fromLatin1(number.key), &type, bytes, &size) != ERROR_SUCCESS
        || type != REG_DWORD)
        return number.defaultValue;
    int32_t value;
    std::memcpy(&value, bytes, 4);
    return value;
}

// The stored value, or what replaces it when it is out of its range (said in the log), so that a
// damaged or hand-edited store never reaches its users as it is.
int32_t Mended(const Number& number, int32_t stored)
{
    const int32_t valid = number.Mended(stored);
    if (valid != stored) {
        const int64_t shown =
            number.field == setting_values::Field::UInt32 ? int64_t(uint32_t(stored)) : int64_t(stored);
        WriteLog(QStringLiteral("The stored %1 %2 is out of range; %3 is used")
                     .arg(QLatin1String(number.key))
                     .arg(shown)
                     .arg(int64_t(valid)));
    }
    return valid;
}

void SetNumber(RegKey& key, const Number& number, int32_t value)
{
    key.SetValue(QString::fromLatin1(number.key), REG_DWORD, &value, sizeof value);
}

void SetString(RegKey& key, const QString& name, const QString& text)
{
    const QByteArray data = ToUtf16Data(text);
    key.SetValue(name, REG_SZ, data.constData(), uint32_t(data.size()));
}

}  // namespace

QList<const setting_values::Number*> StoredNumbers()
{
    QList<const Number*> numbers;
    for (const EncoderField& f : kEncoderFields)
        numbers.append(f.value);
    for (const OptionsField& f : kOptionsFields)
        numbers.append(f.value);
    return numbers;
}

void CreateSettingsKey()
{
    RegKey key;
    key.Create(kSettingsKey, KEY_READ | KEY_WRITE);
}

void LoadEncoderSettings(EncoderSettings& settings)
{
    RegKey key;
    if (key.Open(kSettingsKey, KEY_READ) != ERROR_SUCCESS)
        return;
    for (const EncoderField& f : kEncoderFields)
        f.set(settings, QueryNumber(key, *f.value));
    MendEncoderSettings(settings);
}

void MendEncoderSettings(EncoderSettings& settings)
{
    for (const EncoderField& f : kEncoderFields)
        f.set(settings, Mended(*f.value, f.get(settings)));
}

void SaveEncoderSettings(const EncoderSettings& settings)
{
    RegKey key;
    if (key.Open(kSettingsKey, KEY_READ | KEY_WRITE) != ERROR_SUCCESS)
        return;
    for (const EncoderField& f : kEncoderFields)
        SetNumber(key, *f.value, f.get(settings));
}

void LoadOutputOptions(OutputSettings& options)
{
    RegKey key;
    if (key.Open(kSettingsKey, KEY_READ) != ERROR_SUCCESS)
        return;

    for (const OptionsText& t : kOptionsTexts) {
        const uint32_t bytes = t.value->maxUnits * 2;
        QByteArray text(bytes, '\0');
        uint32_t type = REG_NONE;
        uint32_t size = bytes;
        if (key.QueryValue(QString::fromLatin1(t.value->key), &type, text.data(), &size) == ERROR_SUCCESS
            && (type == REG_SZ || type == REG_EXPAND_SZ)  // an expandable string is taken literally
            && size >= 2 && size % 2 == 0 && text[size - 1] == 0 && text[size - 2] == 0)
            (options.*t.set)(FromUtf16Data(text.constData(), size));
    }

    for (const OptionsField& f : kOptionsFields)
        (options.*f.set)(Mended(*f.value, QueryNumber(key, *f.value)));
}

void SaveOutputOptions(const OutputSettings& options)
{
    RegKey key;
    if (key.Open(kSettingsKey, KEY_READ | KEY_WRITE) != ERROR_SUCCESS) {
        WriteLog(QStringLiteral("Failed to create registry keys"));
        return;
    }
    for (const OptionsText& t : kOptionsTexts)
        SetString(key, QString::fromLatin1(t.value->key), (options.*t.get)());
    for (const OptionsField& f : kOptionsFields)
        SetNumber(key, *f.value, (options.*f.get)());
}

void ReadSettingString(const QString& name, QString& value)
{
    RegKey key;
    if (key.Open(kSettingsKey, KEY_READ) != ERROR_SUCCESS)
        return;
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
