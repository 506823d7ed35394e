/*
 * Checks the conversions between QString and three byte forms: UTF-8 cut to a limit, the
 * Windows-1252 code page, and UTF-16 data with a terminator. The rows concentrate on the places
 * where characters and bytes do not match one to one, since a wrong cut or count there damages
 * text without any error.
 */
#include "platform/text.h"
#include "support/test_main.h"

#include <QTest>

using namespace platform;

class TextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void utf8IsCutAtACharacterBoundary_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("fits") << QStringLiteral("abc") << 3 << QByteArray("abc");
        QTest::newRow("ascii cut") << QStringLiteral("abcdef") << 4 << QByteArray("abcd");
        // The limit counts bytes, not characters: one for the a and two for the é fill it exactly.
        // With a limit of 2 the é is dropped whole.
        QTest::newRow("two-byte kept whole") << QStringLiteral("aé") << 3 << QByteArray("a\xC3\xA9");
        QTest::newRow("two-byte not split") << QStringLiteral("aé") << 2 << QByteArray("a");
        QTest::newRow("three-byte not split") << QStringLiteral("x音y") << 3 << QByteArray("x");
        // The emoji takes four bytes and would end at the fifth, so three of the four allowed
        // bytes stay unused.
        QTest::newRow("four-byte not split") << QStringLiteral("x😀") << 4 << QByteArray("x");
    }
    void utf8IsCutAtACharacterBoundary()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QByteArray, expected);
        QCOMPARE(ToUtf8Limited(text, limit), expected);
    }

    void windows1252BothWays_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << QStringLiteral("Rock 1999") << QByteArray("Rock 1999");
        QTest::newRow("latin-1") << QStringLiteral("Café Müller") << QByteArray("Caf\xE9 M\xFCller");
        // From 80 to 9F the code page departs from Latin-1, where these numbers are control
        // characters.
        QTest::newRow("high controls") << QStringLiteral("€ „ž” Ÿ") << QByteArray("\x80 \x84\x9E\x94 \x9F");
        QTest::newRow("outside the code page") << QStringLiteral("音楽 Ω") << QByteArray("?? ?");
        // The emoji is two UTF-16 units in the QString, yet it must give one question mark, not
        // two.
        QTest::newRow("emoji is one character") << QStringLiteral("a😀b") << QByteArray("a?b");
    }
    void windows1252BothWays()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(ToWindows1252(text), bytes);
        // A question mark stands for a character that was lost, so those rows cannot be turned
        // back.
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
        QCOMPARE(data, QByteArray("a\0b\0\0\0", 6));
        // The second byte is zero, but it is half of the unit 0001. A terminator is a whole unit
        // of zero.
        QCOMPARE(FromUtf16Data(QByteArray("\x01\0\0\0", 4).constData(), 4), QString(QChar(1)));
        // Three bytes hold one unit and a half; the odd byte at the end is left out.
        QCOMPARE(FromUtf16Data("a\0b", 3), QStringLiteral("a"));
    }
};

WENDRAKE_TEST(TextTest)
#include "text_test.moc"
