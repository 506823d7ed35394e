/*
 * Converts QString text to UTF-8, Windows-1252 or UTF-16LE bytes, reads the last two back, and
 * escapes control characters for display. Both Windows-1252 directions share one table, so they
 * cannot drift apart. Nothing here reports an error: a character that does not fit becomes '?',
 * and UTF-16 data simply ends early.
 */
#include "core/base/text.h"

#include <QList>
#include <QStringList>

#include <array>

namespace platform {
namespace {

// Bytes 0x80..0x9F of Windows-1252. The five the code page leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) stand for the control characters of the same number, as they do in the
// system's own conversion, so that every byte reads and writes back unchanged.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char ToWindows1252Byte(char32_t c)
{
    // These code points equal their bytes. The rest of 0x80 to 0xFF goes through the table: U+20AC
    // is entry 0, so it becomes 0x80.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    for (size_t i = 0; i < kHighControls.size(); ++i)
        if (kHighControls[i] == c)
            return char(0x80 + i);
    return '?';
}

}  // namespace

bool IsControlToEscape(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x202E)
           || (c >= 0x2066 && c <= 0x2069);
}

QString EscapedControlsKeepingLines(const QString& text)
{
    // Only '\n' counts as a line break, so the '\r' of a CRLF comes out as \x0d. Empty lines
    // survive the split and the join.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = EscapedControls(line);
    return lines.join(QLatin1Char('\n'));
}

QString EscapedControls(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        if (!IsControlToEscape(c))
            shown += QString::fromUcs4(&c, 1);
        else if (c < 0x80)
            shown += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
        else
            shown += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
    }
    return shown;
}

QByteArray ToUtf8Limited(const QString& text, qsizetype maxBytes)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= maxBytes)
        return bytes;
    // bytes[cut] is the first byte dropped. With "aé" (61 C3 A9) and a limit of 2 it is A9, a
    // continuation byte, so cut steps back to 1 and "a" remains.
    qsizetype cut = maxBytes;
    // Step back over continuation bytes so that no character is split.
    while (cut > 0 && (uchar(bytes[cut]) & 0xC0) == 0x80)
        --cut;
    bytes.truncate(cut);
    return bytes;
}

QByteArray ToWindows1252(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (char32_t c : text.toUcs4())
        out.append(ToWindows1252Byte(c));
    return out;
}

QString FromWindows1252(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char b : bytes) {
        const uchar u = uchar(b);
        if (u >= 0x80 && u < 0xA0)
            out += QChar(kHighControls[u - 0x80]);
        else
            out += QChar(u);
    }
    return out;
}

QByteArray ToUtf16Data(const QString& text)
{
    QByteArray out;
    out.reserve((text.size() + 1) * 2);
    for (QChar c : text) {
        out.append(char(c.unicode() & 0xFF));
        out.append(char(c.unicode() >> 8));
    }
    // The terminator is a whole 16-bit unit, so even an empty text gives two bytes.
    out.append(2, '\0');
    return out;
}

QString FromUtf16Data(const char* data, qsizetype bytes)
{
    QString out;
    for (qsizetype i = 0; i + 1 < bytes; i += 2) {
        const char16_t unit = char16_t(uchar(data[i]) | (uchar(data[i + 1]) << 8));
        if (unit == 0)
            break;
        out += QChar(unit);
    }
    return out;
}

}  // namespace platform
