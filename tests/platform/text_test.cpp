/*
 * Checks the conversions between QString and raw bytes, and the escaping of text that is to be
 * displayed. Table-driven cases come in pairs: Qt Test runs the slot ending in _data first, then
 * the slot of the same name once for each row it added. The columns are fetched by name and type,
 * so a change in one slot of a pair needs the same change in the other. Expected bytes are written
 * out by hand and owe nothing to another codec.
 */
#include "core/base/text.h"
#include "support/test_main.h"

#include <QTest>

using namespace platform;

class TextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void utf8IsCutAtACharacterBoundary_data()
    {
        QTest::addColumn<QString>("text");
        // Counts UTF-8 bytes, not characters: "aé" takes 1 + 2 bytes, so a limit of 3 keeps it and
        // 2 leaves only "a".
        QTest::addColumn<int>("limit");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("fits") << QStringLiteral("abc") << 3 << QByteArray("abc");
        QTest::newRow("ascii cut") << QStringLiteral("abcdef") << 4 << QByteArray("abcd");
        QTest::newRow("two-byte kept whole") << QStringLiteral("aé") << 3 << QByteArray("a\xC3\xA9");
        QTest::newRow("two-byte not split") << QStringLiteral("aé") << 2 << QByteArray("a");
        QTest::newRow("three-byte not split") << QStringLiteral("x音y") << 3 << QByteArray("x");
        // Five bytes in all, one over the limit: the four-byte character goes whole, and the
        // result is shorter than the limit allows.
        QTest::newRow("four-byte not split") << QStringLiteral("x😀") << 4 << QByteArray("x");
    }
    void utf8IsCutAtACharacterBoundary()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QByteArray, expected);
        QCOMPARE(ToUtf8Limited(text, limit), expected);
    }

    // What a file or a tag says reaches a terminal and the log only as text: nothing in it can
    // move the cursor, hide what follows, or start a line of its own.
    void controlsAreEscaped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain stays") << QStringLiteral("Café 音楽 😀 \\ %s") << QStringLiteral("Café 音楽 😀 \\ %s");
        QTest::newRow("escape sequence") << QStringLiteral("LAME\x1b[8mX") << QStringLiteral("LAME\\x1b[8mX");
        QTest::newRow("bell and backspace") << QStringLiteral("a\ab\bc") << QStringLiteral("a\\x07b\\x08c");
        QTest::newRow("newline and return") << QStringLiteral("x\r\nFailed") << QStringLiteral("x\\x0d\\x0aFailed");
        QTest::newRow("tab") << QStringLiteral("a\tb") << QStringLiteral("a\\x09b");
        QTest::newRow("NUL") << QString(QChar(0)) << QStringLiteral("\\x00");
        QTest::newRow("DEL") << QStringLiteral("a\x7f") << QStringLiteral("a\\x7f");
        QTest::newRow("C1 CSI") << QString(QChar(0x9B)) + "2J" << QStringLiteral("\\u009b2J");
        QTest::newRow("line separator") << QString(QChar(0x2028)) << QStringLiteral("\\u2028");
        QTest::newRow("right-to-left override") << "a" + QString(QChar(0x202E)) + "vaw.exe"
                                                << QStringLiteral("a\\u202evaw.exe");
        // U+00A0 comes right after the C1 controls, U+0080 to U+009F, and pins where that range
        // ends.
        QTest::newRow("no-break space stays") << QString(QChar(0xA0)) << QString(QChar(0xA0));
    }
    void controlsAreEscaped()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(EscapedControls(text), shown);
    }

    void windows1252BothWays_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << QStringLiteral("Rock 1999") << QByteArray("Rock 1999");
        QTest::newRow("latin-1") << QStringLiteral("Café Müller") << QByteArray("Caf\xE9 M\xFCller");
        QTest::newRow("high controls") << QStringLiteral("€ „ž” Ÿ") << QByteArray("\x80 \x84\x9E\x94 \x9F");
        QTest::newRow("outside the code page") << QStringLiteral("音楽 Ω") << QByteArray("?? ?");
        // The emoji is two UTF-16 units in the QString but must give one question mark, not two.
        QTest::newRow("emoji is one character") << QStringLiteral("a😀b") << QByteArray("a?b");
    }
    void windows1252BothWays()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(ToWindows1252(text), bytes);
        // A question mark stands for a lost character, so such bytes cannot give the text back.
        if (!bytes.contains('?'))
            QCOMPARE(FromWindows1252(bytes), text);
    }

    // The five bytes the code page leaves undefined read as the control characters of the same
    // number and write back as the same bytes.
    void undefinedWindows1252BytesRoundTrip()
    {
        const QByteArray bytes("\x81\x8D\x8F\x90\x9D");
        const QString text = FromWindows1252(bytes);
        QCOMPARE(text, QString::fromUcs4(U"\u0081\u008D\u008F\u0090\u009D"));
        QCOMPARE(ToWindows1252(text), bytes);
    }

    void utf16DataStopsAtTheFirstNul()
    {
        const QByteArray data = ToUtf16Data(QStringLiteral("ab"));
        // Two little-endian units and a two-byte terminator. The length is given because a plain C
        // string would end at the first zero byte.
        QCOMPARE(data, QByteArray("a\0b\0\0\0", 6));
        // Reading ends at a zero unit, not at a zero byte: 01 00 is U+0001 although its second
        // byte is zero.
        QCOMPARE(FromUtf16Data(QByteArray("\x01\0\0\0", 4).constData(), 4), QString(QChar(1)));
        // Three bytes are one whole unit and a half; the odd byte is dropped.
        QCOMPARE(FromUtf16Data("a\0b", 3), QStringLiteral("a"));
    }
};

WENDRAKE_TEST(TextTest)
#include "text_test.moc"
