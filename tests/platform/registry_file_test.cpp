/*
 * Pins down the text form in which settings are stored, working on byte arrays in memory with no
 * store on disk. Handwritten text goes through ParseRegistryExport() and is compared value by
 * value. A hive built in memory goes through SerializeRegistryExport() and back and must come out
 * equal. Damaged text must give no hive, and Reason() must then name the exact fault.
 */
#include "core/settings/registry_file.h"
#include "core/base/text.h"
#include "support/test_main.h"

#include <QTest>

using namespace platform;

class RegistryFileTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsEveryValueForm()
    {
        // The sample mixes what the parser has to tolerate: a byte order mark, a comment, a value
        // continued on a second line, and a last line that ends in a bare LF instead of CRLF.
        const QByteArray text =
            "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n"
            "; a comment\r\n"
            "[HKEY_CURRENT_USER\\Software\\Quorbel\\Wendrake]\r\n"
            "\"BitRate\"=dword:00000080\r\n"
            "\"OutputPath\"=\"C:\\\\Music \\\"x\\\"\"\r\n"
            "\"Expand\"=hex(2):25,00,41,00,00,00\r\n"
            "\"Bin\"=hex:01,02,\\\r\n"
            "  03\r\n"
            "@=\"default\"\n";
        const auto hive = ParseRegistryExport(text);
        QVERIFY(hive);
        const RegKeyValues values = hive->value("HKEY_CURRENT_USER\\Software\\Quorbel\\Wendrake");
        QCOMPARE(values.size(), 5);
        // Dword digits are written high byte first but the data is little-endian: 00000080 becomes
        // the bytes 80 00 00 00. The explicit length keeps the zero bytes, at which QByteArray
        // would otherwise stop.
        QCOMPARE(values["BitRate"], (RegValue{REG_DWORD, QByteArray("\x80\0\0\0", 4)}));
        QCOMPARE(values["OutputPath"], (RegValue{REG_SZ, ToUtf16Data("C:\\Music \"x\"")}));
        QCOMPARE(values["Expand"], (RegValue{REG_EXPAND_SZ, QByteArray("%\0A\0\0\0", 6)}));
        QCOMPARE(values["Bin"], (RegValue{REG_BINARY, QByteArray("\x01\x02\x03")}));
        // The name @ stands for the key's default value, which is held under the empty name.
        QCOMPARE(values[""].type, REG_SZ);
    }

    void roundTripsAnyData()
    {
        RegHive hive;
        auto& key = hive["HKEY_CURRENT_USER\\Software\\Quorbel\\Wendrake"];
        key["dword"] = {REG_DWORD, QByteArray("\x01\x02\x03\x04", 4)};
        // The dword form takes eight digits, so one byte written that way would come back as four;
        // the length has to survive as well as the number.
        key["short dword"] = {REG_DWORD, QByteArray("\x05", 1)};
        key["text \"quoted\" \\"] = {REG_SZ, ToUtf16Data(QStringLiteral("Ünïcödé \\ \" 音"))};
        key["no terminator"] = {REG_SZ, QByteArray("a\0b\0", 4)};
        key["control chars"] = {REG_SZ, ToUtf16Data(QStringLiteral("line\nbreak"))};
        // Three bytes are no whole number of UTF-16 units, so this cannot pass through text
        // unchanged.
        key["odd"] = {REG_SZ, QByteArray("abc", 3)};
        key["expand"] = {REG_EXPAND_SZ, ToUtf16Data(QStringLiteral("%HOME%/x"))};
        key["empty binary"] = {REG_BINARY, QByteArray()};
        key["type 11"] = {11, QByteArray(300, '\x7f')};
        // Indexing alone inserts the key; a key without values must survive too.
        hive["HKEY_CURRENT_USER\\Empty"];
        const auto back = ParseRegistryExport(SerializeRegistryExport(hive));
        QVERIFY(back);
        QCOMPARE(*back, hive);
    }

    // A damaged store is refused, and the refusal says where it breaks.
    void rejectsDamagedText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("said");
        const QByteArray head = "Windows Registry Editor Version 5.00\r\n[K]\r\n";
        QTest::newRow("empty") << QByteArray() << "it is empty";
        QTest::newRow("no header") << QByteArray("[K]\r\n\"a\"=dword:00000001\r\n")
                                   << "it does not begin with \"Windows Registry Editor Version 5.00\"";
        // The length is given because the data starts with a zero byte; without it the array would
        // be empty and test the wrong refusal.
        QTest::newRow("binary junk") << QByteArray("\x00\xff\xfe\x12garbage", 11) << "it is not UTF-8 text";
        QTest::newRow("invalid utf-8") << head + "\"a\"=\"\xC3\x28\"\r\n" << "it is not UTF-8 text";
        QTest::newRow("garbage line") << head + "hello world\r\n" << "line 3 is not a value";
        QTest::newRow("truncated dword") << head + "\"BitRate\"=dwo" << "line 3 has data that cannot be read";
        QTest::newRow("short dword digits") << head + "\"BitRate\"=dword:0080" << "line 3 has data that cannot be read";
        QTest::newRow("unterminated string") << head + "\"OutputPath\"=\"C:\\\\Mus"
                                             << "line 3 has data that cannot be read";
        QTest::newRow("bad hex byte") << head + "\"a\"=hex:0g" << "line 3 has data that cannot be read";
        QTest::newRow("dangling continuation") << head + "\"a\"=hex:01,\\" << "it ends inside a continued line";
        QTest::newRow("value before key")
            << QByteArray("Windows Registry Editor Version 5.00\r\n\"a\"=dword:00000001\r\n")
            << "line 2 is a value outside any key";
        QTest::newRow("deletion") << head + "\"a\"=-\r\n" << "line 3 has data that cannot be read";
        QTest::newRow("bad key after a continued line")
            << head + "\"a\"=hex:01,\\\r\n  02\r\n[-K]\r\n" << "line 5 is not a key";
    }
    void rejectsDamagedText()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, said);
        const auto hive = ParseRegistryExport(text);
        QVERIFY(!hive);
        QCOMPARE(hive.Reason(), said);
    }
};

WENDRAKE_TEST(RegistryFileTest)
#include "registry_file_test.moc"
