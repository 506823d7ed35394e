/*
 * Moves settings between the EncoderSettings and OutputSettings objects and a single key of the
 * registry-style store. Tables pair the declared values with accessors, and loading, saving and
 * mending loop over those tables, so a new row takes part in all of them. On loading,
 * ReadStoredKey supplies the key's values, StoredNumber or StoredText decodes them, and Mended
 * corrects numbers by their declared rule. On saving, NumberValue and TextValue encode what the
 * accessors return and StoreValues takes the result. Both save functions need the key to exist
 * already; CreateSettingsKey and WriteSettingString are what create it.
 */
#include "core/settings/settings.h"

#include "core/io/log.h"
#include "core/settings/registry.h"
#include "core/base/text.h"

#include <array>
#include <cstring>
#include <optional>

using namespace platform;

// The extern declaration in settings.h gives this const external linkage; without it the name
// would be local to this source file.
const QString kSettingsKey = QStringLiteral("Software\\Quorbel\\Wendrake");

namespace {

using setting_values::Number;

// Counted in bytes, not characters: 512 bytes are 256 UTF-16 units, the terminating NUL included
// when one is stored.
constexpr uint32_t kSettingStringBytes = 512;

// Each encoder setting as the store holds it (32 bits), in the order the values are read and
// written.
struct EncoderField {
    const Number* value;
    // Plain function pointers, which lambdas without captures convert to, so that the whole table
    // can be constexpr.
    int32_t (*get)(const EncoderSettings&);
    void (*set)(EncoderSettings&, int32_t);
};
// The count must change together with the rows: with too few rows the remaining entries would be
// filled with null pointers, which the loops below dereference. The casts for the unsigned bit
// rates keep the 32 bits, so a stored 0xFFFFFFFF passes through as -1 and comes back unchanged.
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
    // Member function pointers, because these values are reached through accessors of
    // OutputSettings; they are called as (options.*f.get)().
    int32_t (OutputSettings::*get)() const;
    void (OutputSettings::*set)(int32_t);
};
// As with the encoder table, a count larger than the number of rows would leave null entries for
// the loops to dereference.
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
int32_t StoredNumber(const RegKeyValues& key, const Number& number)
{
    const auto stored = key.constFind(QString::fromLatin1(number.key));
    // The size test also bounds the copy below, which goes into a 4-byte buffer.
    if (stored == key.cend() || stored->type != REG_DWORD || stored->data.size() > 4)
        return number.defaultValue;
    // Zeroed first because the data may be shorter than 4 bytes: on a little-endian machine the
    // two bytes 40 01 read as 320. A REG_DWORD with no data therefore reads as 0, not as the
    // default.
    uint8_t bytes[4] = {};
    std::memcpy(bytes, stored->data.constData(), size_t(stored->data.size()));
    int32_t value;
    std::memcpy(&value, bytes, 4);
    return value;
}

// A REG_SZ (or a REG_EXPAND_SZ, taken literally) of at most maxUnits UTF-16 units that ends with
// its NUL; nothing otherwise.
std::optional<QString> StoredText(const RegKeyValues& key, const setting_values::Text& text)
{
    const auto stored = key.constFind(QString::fromLatin1(text.key));
    if (stored == key.cend())
        return std::nullopt;
    const QByteArray& data = stored->data;
    const qsizetype size = data.size();
    // The order matters: the size is known to be at least 2 before the last two bytes are indexed.
    // With maxUnits 511 up to 1022 bytes pass, which is 510 units and the NUL. A lone NUL passes
    // too, so a stored empty text counts as present and differs from a missing one.
    if ((stored->type != REG_SZ && stored->type != REG_EXPAND_SZ) || size > qsizetype(text.maxUnits) * 2
        || size < 2 || size % 2 != 0 || data[size - 1] != 0 || data[size - 2] != 0)
        return std::nullopt;
    return FromUtf16Data(data.constData(), size);
}

RegValue NumberValue(int32_t value)
{
    // The bytes are in the machine's own order, the same order in which StoredNumber copies them
    // back.
    return {REG_DWORD, QByteArray(reinterpret_cast<const char*>(&value), sizeof value)};
}

RegValue TextValue(const QString& text)
{
    return {REG_SZ, ToUtf16Data(text)};
}

// A change of the store as the settings report it: a refusal for size fails too.
Result<void> Saved(const Result<Stored>& stored)
{
    if (!stored)
        return Result<void>::Failed(stored.Reason());
    // A refusal for size arrives as a successful Result holding TooLarge, so testing the Result
    // alone would report an unwritten save as done.
    if (*stored == Stored::TooLarge)
        return Result<void>::Failed(
            QStringLiteral("%1 would grow larger than a settings file may be").arg(RegistryFilePath()));
    return Result<void>::Done();
}

// Writes the values into the settings key, which must exist; "Failed to create registry keys" in
// the log when it does not, if asked.
Result<void> SaveValues(const RegKeyValues& values, bool logMissingKey)
{
    // The read only tests that the key exists; the values it returns are not used. A missing key
    // is not created here but passed on as a failure with its reason.
    if (const Result<RegKeyValues> key = ReadStoredKey(kSettingsKey); !key) {
        if (logMissingKey)
            WriteLog(QStringLiteral("Failed to create registry keys"));
        return Result<void>::Failed(key.Reason());
    }
    return Saved(StoreValues(kSettingsKey, values));
}

// The stored value, or what replaces it when it is out of its range (said in the log), so that a
// damaged or hand-edited store never reaches its users as it is.
int32_t Mended(const Number& number, int32_t stored)
{
    // The declaration's rule decides: a FlacLevel of 12 becomes 8 and is logged, while a
    // SimultaneousJobs of 64 is declared Keep, so it comes back as 64 with no log line.
    const int32_t valid = number.Mended(stored);
    if (valid != stored) {
        // An unsigned value is logged as it was stored: the bits 0xFFFFFFFF appear as 4294967295,
        // not as -1.
        const int64_t shown =
            number.field == setting_values::Field::UInt32 ? int64_t(uint32_t(stored)) : int64_t(stored);
        WriteLog(QStringLiteral("The stored %1 %2 is out of range; %3 is used")
                     .arg(QLatin1String(number.key))
                     .arg(shown)
                     .arg(int64_t(valid)));
    }
    return valid;
}

}  // namespace

QList<const setting_values::Number*> StoredNumbers()
{
    // The pointers refer to inline constexpr objects with static storage, so they stay valid for
    // the whole run and can be compared with the addresses of the setting_values declarations. The
    // text settings are not in the list.
    QList<const Number*> numbers;
    for (const EncoderField& f : kEncoderFields)
        numbers.append(f.value);
    for (const OptionsField& f : kOptionsFields)
        numbers.append(f.value);
    return numbers;
}

void CreateSettingsKey()
{
    // Read first, without the store's lock: taking it costs a lock file written to disk and
    // removed, and the key is there on every run but the first.
    if (ReadStoredKey(kSettingsKey))
        return;
    static_cast<void>(CreateStoredKey(kSettingsKey));  // a store that cannot be made leaves the defaults
}

Result<EncoderSettings> LoadEncoderSettings()
{
    const Result<RegKeyValues> key = ReadStoredKey(kSettingsKey);
    if (!key)
        return Result<EncoderSettings>::Failed(key.Reason());
    EncoderSettings settings;
    // The raw numbers go in first and are mended in a second pass over the struct, so loading
    // shares MendEncoderSettings with its other callers. Missing values are already the declared
    // defaults by then.
    for (const EncoderField& f : kEncoderFields)
        f.set(settings, StoredNumber(*key, *f.value));
    MendEncoderSettings(settings);
    return settings;
}

void MendEncoderSettings(EncoderSettings& settings)
{
    for (const EncoderField& f : kEncoderFields)
        f.set(settings, Mended(*f.value, f.get(settings)));
}

Result<void> SaveEncoderSettings(const EncoderSettings& settings)
{
    RegKeyValues values;
    // Numbers are written as the struct holds them, with no range check here; that is done on
    // loading. The map sorts by name, so the table's order does not survive in it.
    for (const EncoderField& f : kEncoderFields)
        values.insert(QString::fromLatin1(f.value->key), NumberValue(f.get(settings)));
    // A missing key is not logged here, but the caller still gets the reason.
    return SaveValues(values, false);
}

Result<OutputSettings> LoadOutputOptions(OutputSettings options)
{
    const Result<RegKeyValues> key = ReadStoredKey(kSettingsKey);
    if (!key)
        return Result<OutputSettings>::Failed(key.Reason());
    for (const OptionsText& t : kOptionsTexts) {
        // An unusable text leaves what the caller passed in options; the default in the text's
        // declaration is not consulted here.
        if (const std::optional<QString> text = StoredText(*key, *t.value))
            (options.*t.set)(*text);
    }
    // Unlike the texts, a missing number replaces the caller's value with the declared default.
    // Mending comes before the setter, so OutputSettings receives the corrected number.
    for (const OptionsField& f : kOptionsFields)
        (options.*f.set)(Mended(*f.value, StoredNumber(*key, *f.value)));
    return options;
}

Result<void> SaveOutputOptions(const OutputSettings& options)
{
    RegKeyValues values;
    for (const OptionsText& t : kOptionsTexts)
        values.insert(QString::fromLatin1(t.value->key), TextValue((options.*t.get)()));
    for (const OptionsField& f : kOptionsFields)
        values.insert(QString::fromLatin1(f.value->key), NumberValue((options.*f.get)()));
    return SaveValues(values, true);
}

Result<QString> ReadSettingString(const QString& name)
{
    const Result<RegKeyValues> key = ReadStoredKey(kSettingsKey);
    if (!key)
        return Result<QString>::Failed(key.Reason());
    const auto stored = key->constFind(name);
    if (stored == key->cend())
        return Result<QString>::Failed(QStringLiteral("%1 is not stored").arg(name));
    // This must come before the copy below, since it keeps the data within the buffer.
    if (stored->data.size() > kSettingStringBytes)
        return Result<QString>::Failed(
            QStringLiteral("the stored %1 is longer than %2 bytes").arg(name).arg(kSettingStringBytes));
    // Any type is read as text, up to its first NUL.
    QByteArray buffer(2 * kSettingStringBytes, '\0');
    // At most 512 of the 1024 zeroed bytes are overwritten, so zeros follow the data even when it
    // was stored without a NUL. They also complete an odd last byte: 41 00 42 reads as "AB".
    std::memcpy(buffer.data(), stored->data.constData(), size_t(stored->data.size()));
    return FromUtf16Data(buffer.constData(), buffer.size());
}

Result<void> WriteSettingString(const QString& name, const QString& value)
{
    // Unlike the save functions this one creates a missing key, and it stops before storing
    // anything if that fails.
    if (!ReadStoredKey(kSettingsKey)) {
        if (const Result<void> made = Saved(CreateStoredKey(kSettingsKey)); !made) {
            WriteLog(QStringLiteral("Failed to create registry keys"));
            return made;
        }
    }
    RegKeyValues values;
    values.insert(name, TextValue(value));
    return Saved(StoreValues(kSettingsKey, values));
}
