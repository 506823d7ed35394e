/*
 * Turns the text of a registry export into a map of keys and their values, and such a map back
 * into text. Parsing decodes the bytes, joins continued lines, then files each value under the
 * last key line seen; the first bad line fails the whole parse with a reason, so a caller gets no
 * partial map. Serializing chooses between the quoted, dword and hex forms by a value's type and
 * bytes.
 */
#include "core/settings/registry_file.h"

#include "core/base/text.h"

#include <QStringDecoder>
#include <QStringList>

namespace platform {
namespace {

constexpr char kHeader[] = "Windows Registry Editor Version 5.00";

// A cursor over one value line.
class LineReader {
public:
    explicit LineReader(QStringView line) : m_line(line) {}

    bool AtEnd() const { return m_pos >= m_line.size(); }
    // Moves the cursor only on a match, so after a refusal the caller can try another form at the
    // same place.
    bool Consume(QStringView text)
    {
        if (!m_line.mid(m_pos).startsWith(text))
            return false;
        m_pos += text.size();
        return true;
    }
    QStringView Rest() const { return m_line.mid(m_pos); }

    // A double-quoted text with \\ and \" escapes.
    std::optional<QString> QuotedText()
    {
        if (!Consume(u"\""))
            return std::nullopt;
        QString out;
        while (m_pos < m_line.size()) {
            const QChar c = m_line[m_pos++];
            if (c == u'"')
                return out;
            if (c == u'\\') {
                // A backslash at the very end has nothing to escape, so the text counts as
                // unclosed.
                if (m_pos >= m_line.size())
                    return std::nullopt;
                const QChar e = m_line[m_pos++];
                if (e != u'\\' && e != u'"')
                    return std::nullopt;
                out += e;
            } else {
                out += c;
            }
        }
        return std::nullopt;  // no closing quote
    }

private:
    QStringView m_line;
    qsizetype m_pos = 0;
};

// An empty list is a valid value with no bytes, but an empty part between commas or after the last
// one is refused.
std::optional<QByteArray> ParseHexBytes(QStringView text)
{
    QByteArray out;
    if (text.trimmed().isEmpty())
        return out;
    // Each byte but the last takes three characters: "de,ad" has 5, and 5 / 3 + 1 reserves 2.
    out.reserve(text.size() / 3 + 1);
    for (QStringView part : text.tokenize(u',')) {
        part = part.trimmed();
        if (part.size() != 2)
            return std::nullopt;
        bool ok = false;
        const uint byte = part.toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        out.append(char(byte));
    }
    return out;
}

std::optional<RegValue> ParseValueData(QStringView text)
{
    LineReader reader(text);
    if (text.startsWith(u'"')) {
        const auto s = reader.QuotedText();
        // Anything left after the closing quote makes the value unreadable.
        if (!s || !reader.AtEnd())
            return std::nullopt;
        return RegValue{REG_SZ, ToUtf16Data(*s)};
    }
    if (reader.Consume(u"dword:")) {
        const QStringView digits = reader.Rest();
        bool ok = false;
        const uint value = digits.toUInt(&ok, 16);
        // The length is checked too: "dword:1" is a number but is refused for lacking eight
        // digits.
        if (digits.size() != 8 || !ok)
            return std::nullopt;
        QByteArray data(4, '\0');
        // The lowest byte goes first: dword:00000102 is kept as 02 01 00 00.
        for (int i = 0; i < 4; ++i)
            data[i] = char((value >> (8 * i)) & 0xFF);
        return RegValue{REG_DWORD, data};
    }
    uint32_t type = REG_BINARY;
    if (reader.Consume(u"hex(")) {
        const QStringView rest = reader.Rest();
        const qsizetype close = rest.indexOf(u')');
        bool ok = false;
        // Without a closing bracket, or with nothing before it, ok stays false and the 0 is never
        // used as a type.
        type = close > 0 ? rest.left(close).toUInt(&ok, 16) : 0;
        if (!ok || !reader.Consume(rest.left(close + 1)) || !reader.Consume(u":"))
            return std::nullopt;
    } else if (!reader.Consume(u"hex:")) {
        return std::nullopt;
    }
    const auto bytes = ParseHexBytes(reader.Rest());
    if (!bytes)
        return std::nullopt;
    return RegValue{type, *bytes};
}

// The quoted form is used only for a string that reads back byte for byte the same.
std::optional<QString> PrintableString(const RegValue& value)
{
    const QByteArray& d = value.data;
    if (value.type != REG_SZ || d.size() < 2 || d.size() % 2 != 0)
        return std::nullopt;
    QString text;
    for (qsizetype i = 0; i + 1 < d.size(); i += 2) {
        const char16_t unit = char16_t(uchar(d[i]) | (uchar(d[i + 1]) << 8));
        const bool last = i + 2 == d.size();
        // The last unit must be the terminator, which the quoted form leaves out: 41 00 00 00
        // gives "A", while 41 00 alone has to be written as hex.
        if (last)
            return unit == 0 ? std::optional<QString>(text) : std::nullopt;
        // A line break inside quotes would split the value's line, and a lone surrogate does not
        // survive UTF-8. Paired surrogates go to hex as well.
        if (unit < 0x20 || QChar::isSurrogate(unit))
            return std::nullopt;
        text += QChar(unit);
    }
    return std::nullopt;
}

QString Quote(const QString& text)
{
    QString out = text;
    // Backslashes are doubled first; done second, that step would also double the ones just put
    // before quotes.
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString HexList(const QByteArray& data)
{
    QStringList parts;
    parts.reserve(data.size());
    // Going through uchar keeps a byte such as FF at two digits where char is signed.
    for (char b : data)
        parts << QStringLiteral("%1").arg(uint(uchar(b)), 2, 16, QLatin1Char('0'));
    return parts.join(u',');
}

}  // namespace

Result<RegHive> ParseRegistryExport(const QByteArray& text)
{
    const auto fails = [](QString why) { return Result<RegHive>::Failed(std::move(why)); };
    QStringDecoder decoder(QStringDecoder::Utf8);
    // Converting to a QString is what runs the decoder, so hasError means something only after
    // this line.
    QString decoded = decoder.decode(text);
    if (decoder.hasError())
        return fails(QStringLiteral("it is not UTF-8 text"));
    if (decoded.startsWith(QChar(0xFEFF)))
        decoded.remove(0, 1);

    // Join hex lists continued on the next line with a trailing backslash. The continued line
    // grows in place, so a long list costs time in proportion to its length.
    QStringList lines;
    QList<int> lineNumbers;  // where each joined line begins in the file, from 1
    QString pending;
    bool continued = false;
    int number = 0;
    for (QStringView line : QStringView(decoded).split(u'\n')) {
        ++number;
        // The carriage return has to go before the test for a trailing backslash, or no line of a
        // CRLF file would count as continued.
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (continued) {
            pending += line.trimmed();
        } else {
            pending = line.toString();
            lineNumbers << number;
        }
        continued = pending.endsWith(u",\\");
        if (continued) {
            // Only the backslash is dropped. The comma stays to part the bytes, so "hex:01,\"
            // followed by "  02" becomes "hex:01,02".
            pending.chop(1);
            continue;
        }
        lines << std::move(pending);
        pending = QString();
    }
    if (continued)
        return fails(QStringLiteral("it ends inside a continued line"));

    RegHive hive;
    bool sawHeader = false;
    QString currentKey;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const auto badLine = [&](const char* what) {
            return fails(QStringLiteral("line %1 %2").arg(lineNumbers[i]).arg(QLatin1String(what)));
        };
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u';'))
            continue;
        // Blank lines and comments were skipped above, so they may stand before the header, but
        // nothing else may.
        if (!sawHeader) {
            if (trimmed != QLatin1String(kHeader))
                return fails(QStringLiteral("it does not begin with \"%1\"").arg(QLatin1String(kHeader)));
            sawHeader = true;
            continue;
        }
        if (trimmed.startsWith(u'[')) {
            // This refuses "[]" and also "[-name]", the form that asks for a key to be deleted.
            if (!trimmed.endsWith(u']') || trimmed.size() < 3 || trimmed[1] == u'-')
                return badLine("is not a key");
            currentKey = trimmed.mid(1, trimmed.size() - 2);
            hive[currentKey];  // a key may have no values
            continue;
        }
        if (currentKey.isEmpty())
            return badLine("is a value outside any key");
        // The reader gets the untrimmed line, so a value has to start in the first column; only
        // its data is trimmed.
        LineReader reader(line);
        QString name;
        // "@" stands for the key's default value, which is kept under the empty name.
        if (!reader.Consume(u"@")) {
            const auto quoted = reader.QuotedText();
            if (!quoted)
                return badLine("is not a value");
            name = *quoted;
        }
        if (!reader.Consume(u"="))
            return badLine("is not a value");
        const auto value = ParseValueData(reader.Rest().trimmed());
        if (!value)
            return badLine("has data that cannot be read");
        // When a name comes twice under one key, the later value wins.
        hive[currentKey][name] = *value;
    }
    if (!sawHeader)
        return fails(QStringLiteral("it is empty"));
    return hive;
}

QByteArray SerializeRegistryExport(const RegHive& hive)
{
    QString out = QLatin1String(kHeader) + QLatin1String("\r\n");
    for (auto key = hive.cbegin(); key != hive.cend(); ++key) {
        // Key names are written without escapes. The parser strips just the outer brackets, so a
        // bracket inside a name is kept.
        out += QLatin1String("\r\n[") + key.key() + QLatin1String("]\r\n");
        for (auto v = key->cbegin(); v != key->cend(); ++v) {
            const RegValue& value = v.value();
            out += v.key().isEmpty() ? QStringLiteral("@=") : Quote(v.key()) + QLatin1Char('=');
            // The order matters: strings that cannot be quoted, and a REG_DWORD that is not four
            // bytes long, fall through to the last form, which records the type number beside the
            // bytes.
            if (const auto text = PrintableString(value))
                out += Quote(*text);
            else if (value.type == REG_DWORD && value.data.size() == 4)
                out += QStringLiteral("dword:%1")
                           .arg(uint(uchar(value.data[0])) | uint(uchar(value.data[1])) << 8
                                    | uint(uchar(value.data[2])) << 16 | uint(uchar(value.data[3])) << 24,
                                8, 16, QLatin1Char('0'));
            else if (value.type == REG_BINARY)
                out += QLatin1String("hex:") + HexList(value.data);
            else
                out += QStringLiteral("hex(%1):").arg(value.type, 0, 16) + HexList(value.data);
            out += QLatin1String("\r\n");
        }
    }
    return out.toUtf8();
}

}  // namespace platform
