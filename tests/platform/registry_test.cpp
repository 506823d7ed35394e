/*
 * Exercises registry-style calls against the settings file behind them. Values go in through
 * RegKey, or past it through WriteStore(), and are checked both by querying and by reading the
 * file's raw bytes. The tests share that one file and a running count of its parses, so init()
 * removes the store's folder before each test and the count is compared only with an earlier
 * reading of itself. Besides plain reads and writes they cover damaged, oversized and unwritable
 * stores and two processes saving at once.
 */
#include "core/settings/registry.h"
#include "core/base/text.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTest>

#include <sys/stat.h>

using namespace platform;

namespace {

const QString kKey = QStringLiteral("Software\\Quorbel\\Wendrake");

// Another program's save: a new file put in place, as every saver that cannot lose the old
// file on a crash does.
void WriteStore(const QByteArray& text)
{
    // init() has removed the folder, and QSaveFile does not create one.
    QDir().mkpath(QFileInfo(RegistryFilePath()).absolutePath());
    QSaveFile f(RegistryFilePath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
    QVERIFY(f.commit());
}

// Opens the key anew on each call, so a reading does not depend on a handle kept from before.
// Failure gives 0, which is why callers store and expect nonzero values.
uint32_t ReadDword(const QString& name)
{
    RegKey key;
    uint32_t value = 0;
    uint32_t size = sizeof value;
    if (key.Open(kKey, KEY_READ) != ERROR_SUCCESS || key.QueryValue(name, nullptr, &value, &size) != ERROR_SUCCESS)
        return 0;
    return value;
}

// A file that cannot be opened reads as empty, so compare against nonempty content to prove that
// it exists.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class RegistryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and each data row. It takes the .bad files away with the
    // store; without that, a later row's mkfifo() would find the name in use and checks on .bad
    // names would see old ones.
    void init() { QDir(QFileInfo(RegistryFilePath()).absolutePath()).removeRecursively(); }

    void storeLivesInTheConfigFolder()
    {
        // init() deletes the folder of this path recursively, so the path has to stay inside the
        // test home.
        QCOMPARE(RegistryFilePath(), test::TestHome() + "/config/Quorbel/Wendrake.reg");
    }

    void openFailsUntilCreated()
    {
        RegKey key;
        QCOMPARE(key.Open(kKey, KEY_READ), ERROR_FILE_NOT_FOUND);
        QVERIFY(!key.IsOpen());
        // Create() puts the file on disk at once, before any value is set, and a second handle can
        // then open the key.
        QCOMPARE(key.Create(kKey, KEY_READ | KEY_WRITE), ERROR_SUCCESS);
        QVERIFY(QFile::exists(RegistryFilePath()));
        RegKey again;
        QCOMPARE(again.Open(kKey, KEY_READ), ERROR_SUCCESS);
    }

    void queryFollowsTheSizeRules()
    {
        RegKey key;
        QCOMPARE(key.Create(kKey, KEY_ALL_ACCESS), ERROR_SUCCESS);
        // Five characters and the terminator, at two bytes each.
        const QByteArray data = ToUtf16Data(QStringLiteral("hello"));  // 12 bytes
        QCOMPARE(key.SetValue("s", REG_SZ, data.constData(), uint32_t(data.size())), ERROR_SUCCESS);

        uint32_t type = 0;
        uint32_t size = 0;
        // With no buffer the call only reports type and size; a size of 0 going in is no error.
        QCOMPARE(key.QueryValue("s", &type, nullptr, &size), ERROR_SUCCESS);
        QCOMPARE(type, REG_SZ);
        QCOMPARE(size, 12u);

        char small[4] = {};
        // The size is the buffer's capacity going in and the value's length coming out, so it must
        // be set again before each call. Here 4 goes in, 12 comes out with ERROR_MORE_DATA, and
        // the caller knows how much to allocate.
        size = sizeof small;
        QCOMPARE(key.QueryValue("s", &type, small, &size), ERROR_MORE_DATA);
        QCOMPARE(size, 12u);

        char buffer[64] = {};
        size = sizeof buffer;
        QCOMPARE(key.QueryValue("s", nullptr, buffer, &size), ERROR_SUCCESS);
        QCOMPARE(size, 12u);
        // The 12 bytes include the terminator, which must not end up in the string.
        QCOMPARE(FromUtf16Data(buffer, size), QStringLiteral("hello"));

        QCOMPARE(key.QueryValue("missing", &type, buffer, &size), ERROR_FILE_NOT_FOUND);
    }

    void accessRightsAreChecked()
    {
        RegKey writer;
        QCOMPARE(writer.Create(kKey, KEY_WRITE), ERROR_SUCCESS);
        const uint32_t one = 1;
        QCOMPARE(writer.SetValue("v", REG_DWORD, &one, 4), ERROR_SUCCESS);
        uint32_t size = 4, value = 0;
        // The right to write does not include the right to read, even on the handle that has just
        // set the value.
        QCOMPARE(writer.QueryValue("v", nullptr, &value, &size), ERROR_ACCESS_DENIED);

        RegKey reader;
        QCOMPARE(reader.Open(kKey, KEY_READ), ERROR_SUCCESS);
        QCOMPARE(reader.SetValue("v", REG_DWORD, &one, 4), ERROR_ACCESS_DENIED);
        QCOMPARE(reader.QueryValue("v", nullptr, &value, &size), ERROR_SUCCESS);
        QCOMPARE(value, 1u);
    }

    void valuesSurviveInTheExportFormat()
    {
        RegKey key;
        QCOMPARE(key.Create(kKey, KEY_ALL_ACCESS), ERROR_SUCCESS);
        const uint32_t bitRate = 128;
        key.SetValue("BitRate", REG_DWORD, &bitRate, 4);
        const QByteArray path = ToUtf16Data(QStringLiteral("/home/u/Music"));
        key.SetValue("OutputPath", REG_SZ, path.constData(), uint32_t(path.size()));
        const QByteArray text = ReadFile(RegistryFilePath());
        QVERIFY(text.startsWith("Windows Registry Editor Version 5.00\r\n"));
        QVERIFY(text.contains("[HKEY_CURRENT_USER\\Software\\Quorbel\\Wendrake]\r\n"));
        // 128 is written as eight lower-case hex digits; the string below is written without its
        // terminator.
        QVERIFY(text.contains("\"BitRate\"=dword:00000080\r\n"));
        QVERIFY(text.contains("\"OutputPath\"=\"/home/u/Music\"\r\n"));
    }

    // Reading a setting costs no parse while the file stays as it was; a save by another process
    // (a new file in place) or a change in place is seen at the next read.
    void storeIsParsedAgainOnlyWhenItsFileChanged()
    {
        {
            RegKey key;
            QCOMPARE(key.Create(kKey, KEY_ALL_ACCESS), ERROR_SUCCESS);
            const uint32_t bitRate = 128;
            QCOMPARE(key.SetValue("BitRate", REG_DWORD, &bitRate, 4), ERROR_SUCCESS);
        }
        // Taken after the key's own write, so the reads below also show that saving through RegKey
        // leaves nothing to parse again.
        const uint64_t parses = RegistryStoreParses();
        for (int i = 0; i < 20; ++i)
            QCOMPARE(ReadDword("BitRate"), 128u);
        QCOMPARE(RegistryStoreParses(), parses);

        QByteArray text = ReadFile(RegistryFilePath());
        // The replacement has the same length, so the file's size stays as it was and cannot give
        // the change away; the new value, 0xc0 or 192, must be noticed by other means.
        text.replace("dword:00000080", "dword:000000c0");
        WriteStore(text);
        QCOMPARE(ReadDword("BitRate"), 192u);
        QCOMPARE(ReadDword("BitRate"), 192u);
        // Two reads after the save cost one parse between them.
        QCOMPARE(RegistryStoreParses(), parses + 1);

        // An editor that rewrites in place changes the file's size here.
        text.replace("dword:000000c0", "dword:00000040");
        {
            QFile f(RegistryFilePath());
            // Truncating keeps the same file in place, unlike WriteStore(); the added line end
            // makes it two bytes longer.
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QVERIFY(f.write(text + "\r\n") > 0);
        }
        QCOMPARE(ReadDword("BitRate"), 64u);
        QCOMPARE(RegistryStoreParses(), parses + 2);
    }

    void damagedStoreReadsAsMissingAndIsKeptAside()
    {
        const QByteArray garbage = "this is not a settings file\n\x01\x02";
        WriteStore(garbage);
        RegKey key;
        QCOMPARE(key.Open(kKey, KEY_READ), ERROR_FILE_NOT_FOUND);
        QCOMPARE(ReadFile(RegistryFilePath()), garbage);  // reading never touches it

        // Creating the key needs a store it can write, so the damaged one is moved to .bad with
        // its bytes intact and a valid one takes its place.
        QCOMPARE(key.Create(kKey, KEY_ALL_ACCESS), ERROR_SUCCESS);
        QCOMPARE(ReadFile(RegistryFilePath() + ".bad"), garbage);
        QVERIFY(ParseRegistryExport(ReadFile(RegistryFilePath())));

        // A second damaged store does not replace the first one kept aside.
        WriteStore("more garbage");
        const uint32_t one = 1;
        // The handle was opened before the store was damaged. Its write still has to set the
        // damaged file aside, start a new store and bring the key back in it.
        QCOMPARE(key.SetValue("v", REG_DWORD, &one, 4), ERROR_SUCCESS);
        QCOMPARE(ReadFile(RegistryFilePath() + ".bad"), garbage);
        QCOMPARE(ReadFile(RegistryFilePath() + ".bad.2"), QByteArray("more garbage"));
        uint32_t value = 0, size = 4;
        QCOMPARE(key.QueryValue("v", nullptr, &value, &size), ERROR_SUCCESS);
        QCOMPARE(value, 1u);
    }

    // A store that is no regular file of a sane size is damaged: it is never read whole and a
    // FIFO never blocks the program.
    void storeThatIsNoSaneFileIsDamaged_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fifo") << "fifo";
        QTest::newRow("link to /dev/zero") << "device";
        // The text is a valid header and one long comment, so its size alone, 5 MiB against a
        // limit of 4, makes it damaged.
        QTest::newRow("over 4 MiB") << "huge";
    }
    void storeThatIsNoSaneFileIsDamaged()
    {
        QFETCH(QString, kind);
        const QString file = RegistryFilePath();
        QDir().mkpath(QFileInfo(file).absolutePath());
        if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        else if (kind == "device")
            QVERIFY(QFile::link("/dev/zero", file));
        else
            WriteStore("Windows Registry Editor Version 5.00\r\n\r\n;" + QByteArray(5 * 1024 * 1024, 'x'));
        RegKey key;
        QCOMPARE(key.Open(kKey, KEY_READ), ERROR_FILE_NOT_FOUND);
        QCOMPARE(key.Create(kKey, KEY_ALL_ACCESS), ERROR_SUCCESS);  // the old one is set aside
        // isFile() follows links, so it would be false if the link to /dev/zero were still there.
        QVERIFY(QFileInfo(file).isFile());
        // exists() follows a link to its target; the second test also accepts a link whose target
        // is gone.
        QVERIFY(QFileInfo::exists(file + ".bad") || QFileInfo(file + ".bad").isSymLink());
    }

    // Values are added until the store is as large as a store may be: the write that would pass
    // the limit is refused with a warning, and the store keeps reading back whole.
    void storeNeverGrowsPastWhatItsReaderTakes()
    {
        RegKey key;
        QCOMPARE(key.Create(kKey, KEY_ALL_ACCESS), ERROR_SUCCESS);
        // Each value takes about 256 KiB in the file, where a plain letter is one byte. Sixteen
        // would fill 4 MiB by themselves and the header and names push them past it, so the loop's
        // bound of 64 is well beyond the refusal.
        const QByteArray value = ToUtf16Data(QString(256 * 1024, QLatin1Char('k')));
        // This also demands the warning: the test fails if it never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Settings file .* not changed: it would grow"));
        int accepted = 0;
        LONG result = ERROR_SUCCESS;
        for (; accepted < 64; ++accepted) {
            result = key.SetValue(QStringLiteral("Key%1").arg(accepted), REG_SZ, value.constData(),
                                  uint32_t(value.size()));
            // Leaving before the increment makes accepted both the count of stored values and the
            // number in the refused one's name.
            if (result != ERROR_SUCCESS)
                break;
        }
        QCOMPARE(result, ERROR_NOT_ENOUGH_QUOTA);
        QVERIFY(accepted > 0);
        QVERIFY(QFileInfo(RegistryFilePath()).size() <= 4 * 1024 * 1024);
        RegKey reader;
        QCOMPARE(reader.Open(kKey, KEY_READ), ERROR_SUCCESS);
        for (int i = 0; i < accepted; ++i) {
            QByteArray data(value.size(), '\0');
            uint32_t size = uint32_t(data.size());
            QCOMPARE(reader.QueryValue(QStringLiteral("Key%1").arg(i), nullptr, data.data(), &size),
                     ERROR_SUCCESS);
            QCOMPARE(data, value);
        }
        uint32_t size = 0;
        // The refused value must have left no trace, and the store must not have been taken for
        // damaged and set aside.
        QCOMPARE(reader.QueryValue(QStringLiteral("Key%1").arg(accepted), nullptr, nullptr, &size),
                 ERROR_FILE_NOT_FOUND);
        QVERIFY(!QFileInfo::exists(RegistryFilePath() + ".bad"));
    }

    void unwritableFolderFailsCleanly()
    {
        LONG created;
        LONG opened;
        {
            test::ScopedUnusableFolder config("XDG_CONFIG_HOME");
            RegKey key;
            created = key.Create(kKey, KEY_ALL_ACCESS);
            opened = key.Open(kKey, KEY_READ);
        }
        QCOMPARE(created, ERROR_ACCESS_DENIED);
        // Reading reports a missing key, not a denied one, so a caller sees the same as on a first
        // run.
        QCOMPARE(opened, ERROR_FILE_NOT_FOUND);
    }

    void twoProcessesSavingAtOnceLoseNothing()
    {
        constexpr int kCount = 40;
        QProcess a, b;
        // Both are started before either is waited for, so that their saves can overlap. A writer
        // that saved a copy read before the other's last save would drop that value, and one of
        // the 80 queries below would miss it.
        a.start(REGISTRY_WRITER, {"a", QString::number(kCount)});
        b.start(REGISTRY_WRITER, {"b", QString::number(kCount)});
        QVERIFY(a.waitForFinished(60000));
        QVERIFY(b.waitForFinished(60000));
        QCOMPARE(a.exitCode(), 0);
        QCOMPARE(b.exitCode(), 0);

        RegKey key;
        QCOMPARE(key.Open(kKey, KEY_READ), ERROR_SUCCESS);
        for (const char* prefix : {"a", "b"}) {
            for (int i = 0; i < kCount; ++i) {
                // No writer is expected to store 99, since the numbers end at 39, so a query that
                // left value untouched would show.
                uint32_t value = 99, size = 4, type = 0;
                QCOMPARE(key.QueryValue(prefix + QString::number(i), &type, &value, &size), ERROR_SUCCESS);
                QCOMPARE(type, REG_DWORD);
                QCOMPARE(value, uint32_t(i));
            }
        }
    }
};

WENDRAKE_TEST(RegistryTest)
#include "registry_test.moc"
