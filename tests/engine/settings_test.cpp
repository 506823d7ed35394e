#include "engine/settings.h"
#include "engine/log.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <cstring>

using namespace platform;

namespace {

void SetRaw(const QString& name, uint32_t type, const QByteArray& data)
{
    RegKey key;
    QCOMPARE(key.Create(kSettingsKey, KEY_ALL_ACCESS), ERROR_SUCCESS);
    QCOMPARE(key.SetValue(name, type, data.constData(), uint32_t(data.size())), ERROR_SUCCESS);
}

QByteArray Dword(uint32_t v)
{
    return QByteArray(reinterpret_cast<const char*>(&v), 4);
}

platform::BE_CONFIG ZeroConfig()
{
    platform::BE_CONFIG config;
    std::memset(&config, 0, sizeof config);
    return config;
}

bool AllZeroExcept(const platform::BE_CONFIG& config, std::initializer_list<size_t> offsets)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(&config);
    for (size_t i = 0; i < sizeof config; ++i) {
        bool named = false;
        for (size_t o : offsets)
            named = named || (i >= o && i < o + 4);
        if (!named && bytes[i] != 0)
            return false;
    }
    return true;
}

}  // namespace

class SettingsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QDir(QFileInfo(RegistryFilePath()).absolutePath()).removeRecursively();
        InitLog();
    }

    void freshAccountGetsTheDefaults()
    {
        CreateSettingsKey();
        platform::BE_CONFIG config = ZeroConfig();
        LoadEncoderSettings(config);
        QCOMPARE(config.dwBitrate, 128u);
        QCOMPARE(config.dwMaxBitrate, 128u);
        QCOMPARE(config.nMode, 0);
        QCOMPARE(config.bEnableVBR, 0);
        QCOMPARE(config.nVBRQuality, 0);
        QVERIFY(AllZeroExcept(
            config, {offsetof(platform::BE_CONFIG, dwBitrate), offsetof(platform::BE_CONFIG, dwMaxBitrate)}));

        COutputOptions options;
        LoadOutputOptions(options);
        QCOMPARE(options, COutputOptions());
        QCOMPARE(options.OutputOpt(), 1);
        QCOMPARE(options.OutputOpen(), 1);
        QCOMPARE(options.PromptForOverwrite(), 1);
        QCOMPARE(options.DeleteOriginal(), 0);
        QCOMPARE(options.PlaySound(), 1);
        QCOMPARE(options.SimultaneousJobs(), 0);  // one per processor core
        QCOMPARE(options.OutputPath(), test::TestHome() + "/Music");
    }

    void missingKeyLeavesTheRecordsAlone()
    {
        platform::BE_CONFIG config = ZeroConfig();
        LoadEncoderSettings(config);
        QVERIFY(AllZeroExcept(config, {}));
        COutputOptions options;
        options.SetOutputPath("/kept");
        LoadOutputOptions(options);
        QCOMPARE(options.OutputPath(), QStringLiteral("/kept"));
    }

    void everySettingRoundTrips()
    {
        CreateSettingsKey();
        platform::BE_CONFIG saved = ZeroConfig();
        saved.dwBitrate = 320;
        saved.nMode = 3;
        saved.bEnableVBR = 1;
        saved.bWriteVBRHeader = 1;
        saved.dwMaxBitrate = 256;
        saved.nVBRQuality = 7;
        saved.bCRC = 1;
        saved.bCopyright = 1;
        saved.bOriginal = 1;
        saved.bPrivate = 1;
        SaveEncoderSettings(saved);
        platform::BE_CONFIG loaded = ZeroConfig();
        LoadEncoderSettings(loaded);
        QCOMPARE(std::memcmp(&saved, &loaded, sizeof saved), 0);

        COutputOptions options;
        options.SetOutputOpt(kOutputBesideSource);
        options.SetOutputOpen(0);
        options.SetOutputPath(QStringLiteral("/media/Müsic/\"quoted\" \\ path ") + QString(400, 'x'));
        options.SetPromptForOverwrite(0);
        options.SetDeleteOriginal(1);
        options.SetPlaySound(0);
        options.SetSimultaneousJobs(3);
        SaveOutputOptions(options);
        COutputOptions back;
        LoadOutputOptions(back);
        QCOMPARE(back, options);
        QCOMPARE(back.SimultaneousJobs(), 3);
    }

    void wrongTypesAndSizesGiveThatSettingsDefault_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<uint>("type");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<uint>("expectedBitRate");
        QTest::addColumn<uint>("expectedMaxBitRate");
        QTest::newRow("bit rate as text") << "BitRate" << REG_SZ << ToUtf16Data("192") << 128u << 128u;
        QTest::newRow("max bit rate as binary") << "MaxBitRate" << REG_BINARY << Dword(256) << 128u << 128u;
        QTest::newRow("bit rate of 8 bytes")
            << "BitRate" << REG_DWORD << Dword(192) + Dword(0) << 128u << 128u;
        QTest::newRow("good bit rate") << "BitRate" << REG_DWORD << Dword(192) << 192u << 128u;
        QTest::newRow("two-byte dword")
            << "MaxBitRate" << REG_DWORD << QByteArray("\x40\x01", 2) << 128u << 320u;
    }
    void wrongTypesAndSizesGiveThatSettingsDefault()
    {
        QFETCH(QString, name);
        QFETCH(uint, type);
        QFETCH(QByteArray, data);
        QFETCH(uint, expectedBitRate);
        QFETCH(uint, expectedMaxBitRate);
        SetRaw("Mode", REG_DWORD, Dword(1));
        SetRaw(name, type, data);
        platform::BE_CONFIG config = ZeroConfig();
        LoadEncoderSettings(config);
        QCOMPARE(config.dwBitrate, expectedBitRate);
        QCOMPARE(config.dwMaxBitrate, expectedMaxBitRate);
        QCOMPARE(config.nMode, 1);
    }

    // Values no encoder takes are mended to the nearest valid one on loading, never passed on.
    void outOfRangeEncoderValuesAreMended_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<uint32_t>("stored");
        QTest::addColumn<int64_t>("loaded");
        QTest::newRow("bit rate between two") << "BitRate" << 100u << int64_t(96);
        QTest::newRow("bit rate above all") << "BitRate" << 1000u << int64_t(320);
        QTest::newRow("bit rate negative") << "BitRate" << 0xFFFFFFFFu << int64_t(32);
        QTest::newRow("max bit rate zero") << "MaxBitRate" << 0u << int64_t(32);
        QTest::newRow("mode 99") << "Mode" << 99u << int64_t(3);
        QTest::newRow("mode negative") << "Mode" << 0xFFFFFFFEu << int64_t(0);
        QTest::newRow("VBR quality 1000") << "VBRQuality" << 1000u << int64_t(9);
        QTest::newRow("valid bit rate") << "BitRate" << 224u << int64_t(224);
    }
    void outOfRangeEncoderValuesAreMended()
    {
        QFETCH(QString, name);
        QFETCH(uint32_t, stored);
        QFETCH(int64_t, loaded);
        SetRaw(name, REG_DWORD, Dword(stored));
        platform::BE_CONFIG config = ZeroConfig();
        LoadEncoderSettings(config);
        const int64_t value = name == "BitRate"      ? int64_t(config.dwBitrate)
                              : name == "MaxBitRate" ? int64_t(config.dwMaxBitrate)
                              : name == "Mode"       ? int64_t(config.nMode)
                                                     : int64_t(config.nVBRQuality);
        QCOMPARE(value, loaded);
    }

    void outputPathRules_data()
    {
        QTest::addColumn<uint>("type");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("expected");
        const QString keep = QStringLiteral("/kept");
        QTest::newRow("expandable taken literally")
            << REG_EXPAND_SZ << ToUtf16Data("%USERPROFILE%/Out") << QStringLiteral("%USERPROFILE%/Out");
        QTest::newRow("511 units with terminator")
            << REG_SZ << ToUtf16Data(QString(510, 'a')) << QString(510, 'a');
        QTest::newRow("512 units with terminator") << REG_SZ << ToUtf16Data(QString(511, 'a')) << keep;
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
        SetRaw("OutputOpt", REG_SZ, ToUtf16Data("0"));
        SetRaw("PlaySound", REG_DWORD, Dword(0));
        COutputOptions options;
        options.SetOutputPath("/kept");
        LoadOutputOptions(options);
        QCOMPARE(options.OutputPath(), expected);
        QCOMPARE(options.OutputOpt(), 1);  // text gives the default
        QCOMPARE(options.PlaySound(), 0);
    }

    void outputOptionsLeaveTheAddDialogsFilterAlone()
    {
        WriteSettingString("DefaultSelectExt", "2");
        SaveOutputOptions(COutputOptions());
        COutputOptions options;
        LoadOutputOptions(options);
        QString value;
        ReadSettingString("DefaultSelectExt", value);
        QCOMPARE(value, QStringLiteral("2"));
    }

    void settingStringReads_data()
    {
        QTest::addColumn<uint>("type");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text") << REG_SZ << ToUtf16Data("3") << QStringLiteral("3");
        QTest::newRow("255 characters") << REG_SZ << ToUtf16Data(QString(255, 'z')) << QString(255, 'z');
        QTest::newRow("256 characters fail")
            << REG_SZ << ToUtf16Data(QString(256, 'z')) << QStringLiteral("unchanged");
        QTest::newRow("dword 1") << REG_DWORD << Dword(1) << QString(QChar(1));
        QTest::newRow("dword 0") << REG_DWORD << Dword(0) << QString();
    }
    void settingStringReads()
    {
        QFETCH(uint, type);
        QFETCH(QByteArray, data);
        QFETCH(QString, expected);
        SetRaw("DefaultSelectExt", type, data);
        QString value = QStringLiteral("unchanged");
        ReadSettingString("DefaultSelectExt", value);
        QCOMPARE(value, expected);
    }

    void settingStringWithoutKeyStaysUnchanged()
    {
        QString value = QStringLiteral("unchanged");
        ReadSettingString("DefaultSelectExt", value);
        QCOMPARE(value, QStringLiteral("unchanged"));
        WriteSettingString("DefaultSelectExt", "1");  // creates the key
        ReadSettingString("DefaultSelectExt", value);
        QCOMPARE(value, QStringLiteral("1"));
    }

    void damagedStoreGivesDefaultsAndIsKeptAside()
    {
        QDir().mkpath(QFileInfo(RegistryFilePath()).absolutePath());
        QFile f(RegistryFilePath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(
            "Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\Software\\Quorbel\\Wendrake]\r\n"
            "\"BitRate\"=dword:000000c0\r\n\"Mode\"=dwo");
        f.close();
        CreateSettingsKey();
        platform::BE_CONFIG config = ZeroConfig();
        LoadEncoderSettings(config);
        QCOMPARE(config.dwBitrate, 128u);
        QVERIFY(QFile::exists(RegistryFilePath() + ".bad"));
    }

    void unopenableKeyLogsForOutputOptionsOnly()
    {
        QFile log(LogPath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray before = log.readAll();
        log.close();
        SaveEncoderSettings(ZeroConfig());
        SaveOutputOptions(COutputOptions());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll(), before + "Failed to create registry keys\r\n");
        QVERIFY(!QFile::exists(RegistryFilePath()));
    }
};

WENDRAKE_TEST(SettingsTest)
#include "settings_test.moc"
