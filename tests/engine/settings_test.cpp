/*
 * Checks that encoder and output settings survive the way into the registry file and back, and
 * that values which are missing, mistyped, damaged or out of range load as a default or the
 * nearest valid number. One table, kNumberCases, feeds three data-driven tests, which reach each
 * number by its key through Records, while SetRaw puts bits into the store without the settings
 * code. The store is deleted before each test and each data row, so a test that needs the key
 * makes it first with CreateSettingsKey, SetRaw or WriteSettingString; the two Save functions fail
 * without it. Tests on the log read it before the step and compare what was added.
 */
#include "core/settings/settings.h"
#include "core/io/log.h"
#include "core/settings/registry.h"
#include "core/base/text.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <climits>
#include <functional>
#include <map>

using namespace platform;

namespace {

// Makes the key if need be and stores the bytes under any type and size, including pairs the
// settings code would not write. A failed QCOMPARE returns from this helper only: the test is
// marked as failed, but its next lines still run.
void SetRaw(const QString& name, uint32_t type, const QByteArray& data)
{
    RegKey key;
    QCOMPARE(key.Create(kSettingsKey, KEY_ALL_ACCESS), ERROR_SUCCESS);
    QCOMPARE(key.SetValue(name, type, data.constData(), uint32_t(data.size())), ERROR_SUCCESS);
}

// The four bytes as they lie in memory, which is how a REG_DWORD is handed to SetValue.
QByteArray Dword(uint32_t v)
{
    return QByteArray(reinterpret_cast<const char*>(&v), 4);
}

// Settings unlike any default, so that whatever loading leaves alone shows.
EncoderSettings UnlikeDefaults()
{
    EncoderSettings settings;
    settings.bitRate = 40;
    settings.mode = platform::ChannelMode::DualChannel;
    settings.vbr = 5;
    settings.vbrHeader = 6;
    settings.maxBitRate = 48;
    settings.vbrQuality = 8;
    settings.crc = 2;
    settings.copyright = 3;
    settings.original = 4;
    settings.privateBit = 9;
    return settings;
}

// Each stored number as the store's users know it: read and written through the records
// directly, not through the settings code's own table, so that a wrong binding shows.
struct NumberCase {
    // Serves three times: as the value's name in the store, as the name of the data row, and as
    // the key for Records::Get and Set.
    const char* key;
    // Wide enough for signed and unsigned settings alike: a MaxBitRate of 4294967295 and a CRC of
    // -1 stay two different numbers.
    int64_t defaultValue;
    // Raw bits, whose sign depends on the setting: the log shows 0xFFFFFFFE as -2 for Mode, but
    // 0xFFFFFFFF as 4294967295 for MaxBitRate.
    uint32_t outOfRange;  // stored bits that no options page would write
    int64_t loadedAs;     // what loading passes on for them
    const char* logLine;  // what the log says about it; empty when it is kept
    int32_t other;        // a valid value besides the default, for the round trip
};

// In the order the values are read and written.
constexpr NumberCase kNumberCases[] = {
    {"BitRate", 32, 1000, 320, "The stored BitRate 1000 is out of range; 320 is used", 192},
    {"Mode", 1, 0xFFFFFFFE, 0, "The stored Mode -2 is out of range; 0 is used", 3},  // joint stereo
    {"VBR", 1, 7, 7, "", 0},
    {"VBRHeader", 0, 2, 2, "", 1},
    {"MaxBitRate", 320, 0xFFFFFFFF, 32, "The stored MaxBitRate 4294967295 is out of range; 32 is used", 256},
    {"VBRQuality", 2, 10, 9, "The stored VBRQuality 10 is out of range; 9 is used", 7},
    {"CRC", 0, 0xFFFFFFFF, -1, "", 1},
    {"Copyright", 0, 5, 5, "", 1},
    {"Original", 0, 2, 2, "", 1},
    {"Private", 0, 3, 3, "", 1},
    {"NoReservoir", 0, 6, 6, "", 1},
    {"FlacLevel", 5, 12, 8, "The stored FlacLevel 12 is out of range; 8 is used", 0},
    {"OpusBitRate", 160, 2, 6, "The stored OpusBitRate 2 is out of range; 6 is used", 96},
    {"VorbisQuality", 6, 0xFFFFFFF0, -1, "The stored VorbisQuality -16 is out of range; -1 is used", 9},
    {"OutputFormat", 0, 7, 3, "The stored OutputFormat 7 is out of range; 3 is used", 2},
    {"OutputOpt", 1, 5, 5, "", 0},  // any nonzero means the output folder
    {"OutputOpen", 1, 2, 2, "", 0},
    {"PromptForOverwrite", 1, 0xFFFFFFFF, -1, "", 0},
    {"DeleteOriginal", 0, 3, 3, "", 1},
    {"PlaySound", 1, 9, 9, "", 0},
    {"SimultaneousJobs", 0, 500, 500, "", 4},  // limited where the workers start
    {"CopyTags", 1, 2, 2, "", 0},
    {"ReplayGain", 1, 2, 2, "", 0},
    {"CopyCover", 0, 4, 4, "", 1},
    {"ID3v2Version", 3, 7, 4, "The stored ID3v2Version 7 is out of range; 4 is used", 4},
};

// Holds both settings records, so that a test can reach any number by its key without knowing
// which record it lives in. The encoder part starts unlike the defaults, the output part with
// them. A new setting needs an entry in Get, one in Set and a row in kNumberCases.
struct Records {
    EncoderSettings config = UnlikeDefaults();
    OutputSettings options;

    // Without the key the records stay as they are.
    void Load()
    {
        // A failed load hands back the present config, so nothing changes.
        config = LoadEncoderSettings().ValueOr(config);
        // The present options go in twice: as what loading falls back on for an output path it
        // can't take, and as the result when the load fails as a whole.
        options = LoadOutputOptions(options).ValueOr(options);
    }
    // Both records are saved even if one fails, because each call is made before its result is
    // combined. The answer is true only when both went well.
    bool Save() const
    {
        const bool output = SaveOutputOptions(options).Ok();
        return SaveEncoderSettings(config).Ok() && output;
    }
    // The map is built from the present values at each call, so it can't be out of date. Each
    // number is widened to int64_t, which keeps unsigned bit rates positive.
    int64_t Get(const QString& key) const
    {
        const std::map<QString, int64_t> values = {
            {"BitRate", config.bitRate},
            {"Mode", int64_t(config.mode)},
            {"VBR", config.vbr},
            {"VBRHeader", config.vbrHeader},
            {"MaxBitRate", config.maxBitRate},
            {"VBRQuality", config.vbrQuality},
            {"CRC", config.crc},
            {"Copyright", config.copyright},
            {"Original", config.original},
            {"Private", config.privateBit},
            {"NoReservoir", config.noReservoir},
            {"FlacLevel", config.flacLevel},
            {"OpusBitRate", config.opusBitRate},
            {"VorbisQuality", config.vorbisQuality},
            {"OutputFormat", config.outputFormat},
            {"OutputOpt", options.OutputOpt()},
            {"OutputOpen", options.OutputOpen()},
            {"PromptForOverwrite", options.PromptForOverwrite()},
            {"DeleteOriginal", options.DeleteOriginal()},
            {"PlaySound", options.PlaySound()},
            {"SimultaneousJobs", options.SimultaneousJobs()},
            {"CopyTags", options.CopyTags()},
            {"ReplayGain", options.ReplayGain()},
            {"CopyCover", options.CopyCover()},
            {"ID3v2Version", options.Id3v2Version()},
        };
        const auto found = values.find(key);
        // An unknown key gives a number that no case expects, so a forgotten entry fails the
        // comparison instead of passing for a zero.
        return found == values.end() ? INT64_MIN : found->second;
    }
    // Writes one number by its key, with no check of its range; missingNumberGivesItsDefault
    // relies on that to put 77 into any field, the mode included. The setters refer to the
    // parameter and to this object, which is fine as they live only for this call.
    void Set(const QString& key, int32_t value)
    {
        const std::map<QString, std::function<void()>> setters = {
            {"BitRate", [&] { config.bitRate = uint32_t(value); }},
            {"Mode", [&] { config.mode = platform::ChannelMode(value); }},
            {"VBR", [&] { config.vbr = value; }},
            {"VBRHeader", [&] { config.vbrHeader = value; }},
            {"MaxBitRate", [&] { config.maxBitRate = uint32_t(value); }},
            {"VBRQuality", [&] { config.vbrQuality = value; }},
            {"CRC", [&] { config.crc = value; }},
            {"Copyright", [&] { config.copyright = value; }},
            {"Original", [&] { config.original = value; }},
            {"Private", [&] { config.privateBit = value; }},
            {"NoReservoir", [&] { config.noReservoir = value; }},
            {"FlacLevel", [&] { config.flacLevel = value; }},
            {"OpusBitRate", [&] { config.opusBitRate = value; }},
            {"VorbisQuality", [&] { config.vorbisQuality = value; }},
            {"OutputFormat", [&] { config.outputFormat = value; }},
            {"OutputOpt", [&] { options.SetOutputOpt(value); }},
            {"OutputOpen", [&] { options.SetOutputOpen(value); }},
            {"PromptForOverwrite", [&] { options.SetPromptForOverwrite(value); }},
            {"DeleteOriginal", [&] { options.SetDeleteOriginal(value); }},
            {"PlaySound", [&] { options.SetPlaySound(value); }},
            {"SimultaneousJobs", [&] { options.SetSimultaneousJobs(value); }},
            {"CopyTags", [&] { options.SetCopyTags(value); }},
            {"ReplayGain", [&] { options.SetReplayGain(value); }},
            {"CopyCover", [&] { options.SetCopyCover(value); }},
            {"ID3v2Version", [&] { options.SetId3v2Version(value); }},
        };
        // An unknown key makes at() throw, so a case without a setter can't pass unnoticed.
        setters.at(key)();
    }
};

// Gives one row per number to each of the three tests that call it. The values must follow in the
// order of the columns, and a QFETCH must name the column's exact type; a test fetches just the
// columns it needs.
void AddNumberRows()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int64_t>("defaultValue");
    QTest::addColumn<uint32_t>("outOfRange");
    QTest::addColumn<int64_t>("loadedAs");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<int32_t>("other");
    for (const NumberCase& c : kNumberCases)
        QTest::newRow(c.key) << QString::fromLatin1(c.key) << c.defaultValue << c.outOfRange << c.loadedAs
                             << QString::fromLatin1(c.logLine) << c.other;
}

// Opens the file anew, so it sees whatever was logged since the last call. A log that can't be
// opened reads as empty.
QByteArray ReadLog()
{
    QFile log(LogPath());
    return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
}

}  // namespace

// No test builds on what another stored, as init takes the store away in between. What a test
// finds in the store it has put there itself.
class SettingsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Takes away the whole folder of the store, with any copy set aside as ".bad", so each
        // test begins like a new account without a key.
        QDir(QFileInfo(RegistryFilePath()).absolutePath()).removeRecursively();
        InitLog();
    }

    // The key is made once; every run after that finds it by reading, without locking the
    // store (a lock file written to disk and removed, at every start of the command line).
    void settingsKeyIsMadeOnceThenOnlyRead()
    {
        // The count is compared with its value at the start, so locks taken before this test don't
        // matter.
        const uint64_t locks = RegistryStoreLocks();
        CreateSettingsKey();
        QCOMPARE(RegistryStoreLocks(), locks + 1);
        QVERIFY(ReadStoredKey(QStringLiteral("Software\\Quorbel\\Wendrake")));
        for (int i = 0; i < 3; ++i)
            CreateSettingsKey();
        // The direct read and the three further calls have added no lock to the one from making
        // the key.
        QCOMPARE(RegistryStoreLocks(), locks + 1);
        QVERIFY(LoadEncoderSettings());
    }

    // The key exists but holds no values, so each setting has to come from its declared default.
    // The numbers are spelled out as well as compared with a default-made record: equality alone
    // would still hold if a default were changed by mistake.
    void freshAccountGetsTheDefaults()
    {
        CreateSettingsKey();
        const auto loaded = LoadEncoderSettings();
        QVERIFY2(loaded, qPrintable(loaded.Reason()));
        const EncoderSettings config = *loaded;
        // VBR quality 2 between 32 and 320 kbit/s, joint stereo, the bit reservoir on.
        QCOMPARE(config.bitRate, 32u);
        QCOMPARE(config.maxBitRate, 320u);
        QCOMPARE(config.mode, platform::ChannelMode::JointStereo);
        QCOMPARE(config.vbr, 1);
        QCOMPARE(config.vbrQuality, 2);
        QCOMPARE(config.noReservoir, 0);
        QCOMPARE(config, EncoderSettings());

        const auto loadedOptions = LoadOutputOptions();
        QVERIFY2(loadedOptions, qPrintable(loadedOptions.Reason()));
        const OutputSettings options = *loadedOptions;
        QCOMPARE(options, OutputSettings());
        QCOMPARE(options.OutputOpt(), 1);
        QCOMPARE(options.OutputOpen(), 1);
        QCOMPARE(options.PromptForOverwrite(), 1);
        QCOMPARE(options.DeleteOriginal(), 0);
        QCOMPARE(options.PlaySound(), 1);
        QCOMPARE(options.SimultaneousJobs(), 0);  // one per processor core
        QCOMPARE(options.ReplayGain(), 1);
        QCOMPARE(options.OutputPath(), test::TestHome() + "/Music");
    }

    // Without the key nothing is loaded, and the loads say why; the callers keep what they have.
    void missingKeyLoadsNothing()
    {
        // No CreateSettingsKey goes before this, and init has deleted the store.
        const auto config = LoadEncoderSettings();
        QVERIFY(!config);
        QVERIFY2(config.Reason().contains("has no key Software\\Quorbel\\Wendrake"), qPrintable(config.Reason()));
        OutputSettings options;
        options.SetOutputPath("/kept");
        const auto loaded = LoadOutputOptions(options);
        QVERIFY(!loaded);
        // Both loads fail for the one missing key and must give the same reason.
        QCOMPARE(loaded.Reason(), config.Reason());
        QCOMPARE(loaded.ValueOr(options).OutputPath(), QStringLiteral("/kept"));
        QVERIFY(!ReadSettingString("DefaultSelectExt"));
    }

    void everySettingRoundTrips()
    {
        CreateSettingsKey();
        // Loading mends numbers outside their range, so the fields get valid values that differ
        // from the defaults where the test is to prove they were stored.
        EncoderSettings saved = UnlikeDefaults();
        saved.bitRate = 320;
        saved.mode = platform::ChannelMode::Mono;
        saved.vbr = 1;
        saved.vbrHeader = 1;
        saved.maxBitRate = 256;
        saved.vbrQuality = 7;
        saved.crc = 1;
        saved.copyright = 1;
        saved.original = 1;
        saved.privateBit = 1;
        saved.noReservoir = 1;
        QVERIFY(SaveEncoderSettings(saved));
        const auto loaded = LoadEncoderSettings();
        QVERIFY(loaded);
        QCOMPARE(*loaded, saved);

        OutputSettings options;
        options.SetOutputOpt(kOutputBesideSource);
        options.SetOutputOpen(0);
        // The text has what the store must escape or encode: quotes, a backslash, a letter beyond
        // ASCII and a space at the end. With 429 characters it stays below the 510 that
        // outputPathRules finds to be the limit.
        options.SetOutputPath(QStringLiteral("/media/Müsic/\"quoted\" \\ path ") + QString(400, 'x'));
        options.SetPromptForOverwrite(0);
        options.SetDeleteOriginal(1);
        options.SetPlaySound(0);
        options.SetSimultaneousJobs(3);
        QVERIFY(SaveOutputOptions(options));
        const auto back = LoadOutputOptions();
        QVERIFY(back);
        QCOMPARE(*back, options);
        QCOMPARE(back->SimultaneousJobs(), 3);
    }

    void wrongTypesAndSizesGiveThatSettingsDefault_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<uint>("type");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<uint>("expectedBitRate");
        QTest::addColumn<uint>("expectedMaxBitRate");
        QTest::newRow("bit rate as text") << "BitRate" << REG_SZ << ToUtf16Data("192") << 32u << 320u;
        // 256 would be a valid rate, so getting 320 shows that the type was refused and not the
        // number.
        QTest::newRow("max bit rate as binary") << "MaxBitRate" << REG_BINARY << Dword(256) << 32u << 320u;
        // The first four bytes would read as 192, so the default of 32 shows that a value of the
        // wrong size is not cut to fit.
        QTest::newRow("bit rate of 8 bytes")
            << "BitRate" << REG_DWORD << Dword(192) + Dword(0) << 32u << 320u;
        // The control row: stored with the right type and size, the same 192 does arrive.
        QTest::newRow("good bit rate") << "BitRate" << REG_DWORD << Dword(192) << 192u << 320u;
        QTest::newRow("two-byte dword")
            << "MaxBitRate" << REG_DWORD << QByteArray("\x40\x01", 2) << 32u << 320u;
    }
    void wrongTypesAndSizesGiveThatSettingsDefault()
    {
        QFETCH(QString, name);
        QFETCH(uint, type);
        QFETCH(QByteArray, data);
        QFETCH(uint, expectedBitRate);
        QFETCH(uint, expectedMaxBitRate);
        // A good value beside the bad one. The mode must still load as 2, dual channel, so one
        // unusable value costs only its own setting.
        SetRaw("Mode", REG_DWORD, Dword(2));
        SetRaw(name, type, data);
        const auto loaded = LoadEncoderSettings();
        QVERIFY(loaded);
        const EncoderSettings config = *loaded;
        QCOMPARE(config.bitRate, expectedBitRate);
        QCOMPARE(config.maxBitRate, expectedMaxBitRate);
        QCOMPARE(config.mode, platform::ChannelMode::DualChannel);
    }

    // New users get joint stereo; whoever has a mode stored keeps it, plain stereo included.
    void storedModeIsKept_data()
    {
        QTest::addColumn<int32_t>("stored");
        QTest::newRow("stereo") << 0;
        QTest::newRow("joint stereo") << 1;
        QTest::newRow("mono") << 3;
    }
    // Plain stereo is stored as 0 while the default is 1, so a load that took zero for "nothing
    // stored" would turn it into joint stereo.
    void storedModeIsKept()
    {
        QFETCH(int32_t, stored);
        SetRaw("Mode", REG_DWORD, Dword(uint32_t(stored)));
        const auto loaded = LoadEncoderSettings();
        QVERIFY(loaded);
        const EncoderSettings config = *loaded;
        QCOMPARE(int32_t(config.mode), stored);
    }

    // Values no encoder takes are mended to the nearest valid one on loading, never passed on.
    void outOfRangeEncoderValuesAreMended_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<uint32_t>("stored");
        QTest::addColumn<int64_t>("loaded");
        // 100 lies between the valid rates 96 and 112 and is mended to the nearer one.
        QTest::newRow("bit rate between two") << "BitRate" << 100u << int64_t(96);
        QTest::newRow("bit rate above all") << "BitRate" << 1000u << int64_t(320);
        // Mended to the lowest rate and not the highest: although the field is unsigned, the bits
        // are judged as -1.
        QTest::newRow("bit rate negative") << "BitRate" << 0xFFFFFFFFu << int64_t(32);
        QTest::newRow("max bit rate zero") << "MaxBitRate" << 0u << int64_t(32);
        QTest::newRow("mode 99") << "Mode" << 99u << int64_t(3);
        QTest::newRow("mode negative") << "Mode" << 0xFFFFFFFEu << int64_t(0);
        QTest::newRow("VBR quality 1000") << "VBRQuality" << 1000u << int64_t(9);
        QTest::newRow("valid bit rate") << "BitRate" << 224u << int64_t(224);
    }
    // Only the value under test is stored, and the load as a whole must succeed: a number out of
    // range is mended and is no reason to fail.
    void outOfRangeEncoderValuesAreMended()
    {
        QFETCH(QString, name);
        QFETCH(uint32_t, stored);
        QFETCH(int64_t, loaded);
        SetRaw(name, REG_DWORD, Dword(stored));
        const auto read = LoadEncoderSettings();
        QVERIFY(read);
        const EncoderSettings config = *read;
        // Any name but the first three is read as the VBR quality, so a row for another setting
        // needs a branch of its own.
        const int64_t value = name == "BitRate"      ? int64_t(config.bitRate)
                              : name == "MaxBitRate" ? int64_t(config.maxBitRate)
                              : name == "Mode"       ? int64_t(config.mode)
                                                     : int64_t(config.vbrQuality);
        QCOMPARE(value, loaded);
    }

    // Compares the keys the settings code declares with those of the table, in order. A number
    // added without a case, removed, renamed or moved makes the lists differ, which keeps the
    // three table-driven tests complete.
    void everyStoredNumberHasACase()
    {
        QStringList declared;
        for (const setting_values::Number* number : StoredNumbers())
            declared << QString::fromLatin1(number->key);
        QStringList cases;
        for (const NumberCase& c : kNumberCases)
            cases << QString::fromLatin1(c.key);
        QCOMPARE(declared, cases);
    }

    void missingNumberGivesItsDefault_data() { AddNumberRows(); }
    void missingNumberGivesItsDefault()
    {
        QFETCH(QString, key);
        QFETCH(int64_t, defaultValue);
        // The key has to exist: without it the load would fail and leave the 77 in place.
        CreateSettingsKey();
        Records records;
        records.Set(key, 77);  // loading must replace it, not merely leave a default alone
        records.Load();
        QCOMPARE(records.Get(key), defaultValue);
    }

    void outOfRangeNumberIsMendedOrKept_data() { AddNumberRows(); }
    void outOfRangeNumberIsMendedOrKept()
    {
        QFETCH(QString, key);
        QFETCH(uint32_t, outOfRange);
        QFETCH(int64_t, loadedAs);
        QFETCH(QString, logLine);
        SetRaw(key, REG_DWORD, Dword(outOfRange));
        // Taken after the raw value is stored, so what follows in the log comes from loading
        // alone.
        const QByteArray before = ReadLog();
        Records records;
        records.Load();
        QCOMPARE(records.Get(key), loadedAs);
        const QByteArray logged = ReadLog().mid(before.size());
        // An exact comparison, so a mended number gives one line and no more, and a kept one gives
        // none. The other settings are absent from the store, and that too must go unlogged.
        QCOMPARE(QString::fromUtf8(logged), logLine.isEmpty() ? QString() : logLine + "\r\n");
    }

    void numberRoundTrips_data() { AddNumberRows(); }
    void numberRoundTrips()
    {
        QFETCH(QString, key);
        QFETCH(int64_t, defaultValue);
        QFETCH(int32_t, other);
        // Guards the table: if the other value were the default, the test would pass even if
        // nothing had been saved.
        QVERIFY(other != defaultValue);
        CreateSettingsKey();
        Records saved;
        // Replaces the odd starting values of the records with the defaults, so that the one
        // number set next is the only difference.
        saved.Load();
        saved.Set(key, other);
        QVERIFY(saved.Save());

        // Looks into the store past the settings code. Were a number saved and loaded under the
        // same wrong name, the round trip alone would not tell.
        RegKey store;
        QCOMPARE(store.Open(kSettingsKey, KEY_READ), ERROR_SUCCESS);
        uint32_t type = REG_NONE;
        int32_t raw = 0;
        // Goes in as the room in raw and comes back as the size of the stored value.
        uint32_t size = sizeof raw;
        QCOMPARE(store.QueryValue(key, &type, &raw, &size), ERROR_SUCCESS);
        QCOMPARE(type, REG_DWORD);
        QCOMPARE(size, 4u);
        QCOMPARE(raw, other);

        Records loaded;
        loaded.Load();
        // First the number itself, then both whole records, so that a save which also moved some
        // other setting is caught.
        QCOMPARE(loaded.Get(key), int64_t(other));
        QCOMPARE(loaded.config, saved.config);
        QCOMPARE(loaded.options, saved.options);
    }

    void outputPathRules_data()
    {
        QTest::addColumn<uint>("type");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("expected");
        const QString keep = QStringLiteral("/kept");
        QTest::newRow("expandable taken literally")
            << REG_EXPAND_SZ << ToUtf16Data("%USERPROFILE%/Out") << QStringLiteral("%USERPROFILE%/Out");
        // The longest path that is taken: 510 characters and the terminator, 1022 bytes. One
        // character more, in the next row, and the caller's path stands; it is not cut.
        QTest::newRow("511 units with terminator")
            << REG_SZ << ToUtf16Data(QString(510, 'a')) << QString(510, 'a');
        QTest::newRow("512 units with terminator") << REG_SZ << ToUtf16Data(QString(511, 'a')) << keep;
        // Four bytes make two UTF-16 units, "/" and "x", with no zero unit after them. The length
        // is given because the literal holds zero bytes.
        QTest::newRow("no terminator") << REG_SZ << QByteArray("/\0x\0", 4) << keep;
        QTest::newRow("dword") << REG_DWORD << Dword(1) << keep;
        QTest::newRow("binary") << REG_BINARY << ToUtf16Data("/bin") << keep;
    }
    void outputPathRules()
    {
        QFETCH(uint, type);
        QFETCH(QByteArray, data);
        QFETCH(QString, expected);
        SetRaw("OutputPath", type, data);
        // The digit stored as text must not be read as the number 0.
        SetRaw("OutputOpt", REG_SZ, ToUtf16Data("0"));
        // The default is 1, so a 0 can only come from the store. It shows that the load goes on
        // past an unusable path and option.
        SetRaw("PlaySound", REG_DWORD, Dword(0));
        OutputSettings kept;
        kept.SetOutputPath("/kept");
        // The path in kept is what remains when the stored one is refused.
        const auto loaded = LoadOutputOptions(kept);
        QVERIFY(loaded);
        const OutputSettings& options = *loaded;
        QCOMPARE(options.OutputPath(), expected);
        QCOMPARE(options.OutputOpt(), 1);  // text gives the default
        QCOMPARE(options.PlaySound(), 0);
    }

    void outputOptionsLeaveTheAddDialogsFilterAlone()
    {
        // Makes the key as well, without which the save in the next line would fail.
        QVERIFY(WriteSettingString("DefaultSelectExt", "2"));
        QVERIFY(SaveOutputOptions(OutputSettings()));
        QVERIFY(LoadOutputOptions());
        // The filter is stored under the same key as the output options, so saving and loading
        // those must neither remove nor rewrite it.
        QCOMPARE(ReadSettingString("DefaultSelectExt").ValueOr("unread"), QStringLiteral("2"));
    }

    void settingStringReads_data()
    {
        QTest::addColumn<uint>("type");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text") << REG_SZ << ToUtf16Data("3") << QStringLiteral("3");
        // The longest string that is read; with one character more the read fails as a whole and
        // gives no cut text.
        QTest::newRow("255 characters") << REG_SZ << ToUtf16Data(QString(255, 'z')) << QString(255, 'z');
        QTest::newRow("256 characters fail")
            << REG_SZ << ToUtf16Data(QString(256, 'z')) << QStringLiteral("unchanged");
        // A number is read as if its bytes were UTF-16 text: 01 00 00 00 is the character 1 and
        // then a terminator. A stored 0 begins with the terminator and gives an empty string.
        QTest::newRow("dword 1") << REG_DWORD << Dword(1) << QString(QChar(1));
        QTest::newRow("dword 0") << REG_DWORD << Dword(0) << QString();
    }
    void settingStringReads()
    {
        QFETCH(uint, type);
        QFETCH(QByteArray, data);
        QFETCH(QString, expected);
        SetRaw("DefaultSelectExt", type, data);
        // The fallback text tells a failed read from one that succeeds with an empty string, as
        // for the stored 0.
        QCOMPARE(ReadSettingString("DefaultSelectExt").ValueOr("unchanged"), expected);
    }

    void settingStringWithoutKeyStaysUnchanged()
    {
        QCOMPARE(ReadSettingString("DefaultSelectExt").ValueOr("unchanged"), QStringLiteral("unchanged"));
        QVERIFY(WriteSettingString("DefaultSelectExt", "1"));  // creates the key
        QCOMPARE(ReadSettingString("DefaultSelectExt").ValueOr("unchanged"), QStringLiteral("1"));
    }

    void damagedStoreGivesDefaultsAndIsKeptAside()
    {
        // init has deleted this folder, and opening a file for writing does not make one.
        QDir().mkpath(QFileInfo(RegistryFilePath()).absolutePath());
        QFile f(RegistryFilePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The text breaks off in the middle of the Mode line, after a complete BitRate of 0xc0,
        // which is 192. The whole file counts as damaged, so even its readable part must not be
        // used.
        f.write(
            "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\Software\\Quorbel\\Wendrake]\r\n"
            "\"BitRate\"=dword:000000c0\r\n\"Mode\"=dwo");
        f.close();
        CreateSettingsKey();
        const auto loaded = LoadEncoderSettings();
        QVERIFY(loaded);  // a new key in a new store
        QCOMPARE(loaded->bitRate, 32u);  // not the damaged file's 192
        QCOMPARE(*loaded, EncoderSettings());
        // The user's settings are not thrown away: the damaged file stays beside the new store.
        QVERIFY(QFile::exists(RegistryFilePath() + ".bad"));
    }

    void unopenableKeyLogsForOutputOptionsOnly()
    {
        QFile log(LogPath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray before = log.readAll();
        log.close();
        // No key has been made, so both saves fail, yet the log below gains a single line for the
        // two.
        QVERIFY(!SaveEncoderSettings(EncoderSettings()));
        QVERIFY(!SaveOutputOptions(OutputSettings()));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll(), before + "Failed to create registry keys\r\n");
        // A failed save must not leave a new store behind.
        QVERIFY(!QFile::exists(RegistryFilePath()));
    }

    // A settings folder that cannot be made: every load fails, so the declared defaults stand,
    // and the writes that said so before still say it in the log.
    void unusableSettingsFolderGivesTheDefaults()
    {
        const QByteArray before = ReadLog();
        // Lasts to the end of the test, so everything below runs with the folder unusable.
        test::ScopedUnusableFolder config("XDG_CONFIG_HOME");
        CreateSettingsKey();
        const auto encoder = LoadEncoderSettings();
        QVERIFY(!encoder);
        // The fallback comes back whole: a failed load passes on no half-filled record.
        QCOMPARE(encoder.ValueOr(UnlikeDefaults()), UnlikeDefaults());
        QCOMPARE(LoadOutputOptions().ValueOr(OutputSettings()), OutputSettings());
        QCOMPARE(ReadSettingString("DefaultSelectExt").ValueOr("none"), QStringLiteral("none"));

        QVERIFY(!SaveEncoderSettings(EncoderSettings()));
        // Making the key failed above as well, and that too has left the log as it was.
        QCOMPARE(ReadLog(), before);  // not said for the encoder values
        QVERIFY(!SaveOutputOptions(OutputSettings()));
        const Result<void> written = WriteSettingString("DefaultSelectExt", "2");
        QVERIFY(!written);
        QVERIFY2(written.Reason().contains("cannot be made"), qPrintable(written.Reason()));
        // One line from saving the output options and one from writing the string.
        QCOMPARE(ReadLog().mid(before.size()),
                 QByteArray("Failed to create registry keys\r\nFailed to create registry keys\r\n"));
        QVERIFY(!QFileInfo(RegistryFilePath()).exists());
    }
};

WENDRAKE_THREADED_TEST(SettingsTest)
#include "settings_test.moc"
