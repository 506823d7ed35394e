#include "name_pattern.h"

#include "engine/tag_transfer.h"

#include <QRegularExpression>
#include <QStringList>

#include <array>
#include <utility>

namespace {

// A field's name in a pattern and its tag.
constexpr std::array<std::pair<const char*, const char*>, 8> kFields = {{
    {"artist", "ARTIST"},
    {"albumartist", "ALBUMARTIST"},
    {"album", "ALBUM"},
    {"title", "TITLE"},
    {"track", "TRACKNUMBER"},
    {"disc", "DISCNUMBER"},
    {"year", "DATE"},
    {"genre", "GENRE"},
}};

const QRegularExpression& FieldExpression()
{
    static const QRegularExpression field(QStringLiteral("\\{([a-z]+)(?::0([1-9]))?\\}"));
    return field;
}

const char* TagOf(const QString& field)
{
    for (const auto& [name, tag] : kFields)
        if (field == QLatin1String(name))
            return tag;
    return nullptr;
}

// A value as a part of a file name: nothing a file system refuses, no folder of its own, no
// hidden or parent name.
QString SafeName(QString value)
{
    for (QChar& c : value)
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    value = value.trimmed();
    while (value.endsWith(QLatin1Char('.')))
        value.chop(1);
    if (value.startsWith(QLatin1Char('.')))
        value[0] = QLatin1Char('_');
    return value;
}

// A name's part at most this many bytes: file systems take 255, and the hidden name a run writes
// under, " (2)" and the extension need room beside it.
constexpr qsizetype kLongestPartBytes = 200;

// part cut at a character boundary to kLongestPartBytes of UTF-8.
QString Shortened(QString part)
{
    while (part.toUtf8().size() > kLongestPartBytes) {
        part.chop(1);
        if (!part.isEmpty() && part.back().isHighSurrogate())
            part.chop(1);
    }
    return part;
}

// The value of a field for a name: a number ("3/12" is track 3) padded to width, else the text;
// of several values (two artists) the first.
std::optional<QString> FieldValue(const CarriedTags& tags, const char* tag, int width)
{
    const QStringList values = tags.properties.value(QString::fromLatin1(tag));
    QString value = values.isEmpty() ? QString() : values.first().trimmed();
    if (tag == QLatin1String("TRACKNUMBER") || tag == QLatin1String("DISCNUMBER"))
        value = value.section(QLatin1Char('/'), 0, 0).trimmed();
    else if (tag == QLatin1String("DATE"))
        value = value.left(4);
    if (width > 0) {
        bool number = false;
        const int n = value.toInt(&number);
        if (number && n >= 0)
            value = QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
    }
    value = SafeName(value);
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

}  // namespace

QString NamePatternProblem(const QString& pattern)
{
    if (pattern.trimmed().isEmpty())
        return QStringLiteral("the naming pattern is empty");
    if (pattern.startsWith(QLatin1Char('/')))
        return QStringLiteral("the naming pattern %1 starts with a slash; it names files below the output folder")
            .arg(pattern);
    QRegularExpressionMatchIterator fields = FieldExpression().globalMatch(pattern);
    QString rest = pattern;
    while (fields.hasNext()) {
        const QRegularExpressionMatch match = fields.next();
        if (!TagOf(match.captured(1)))
            return QStringLiteral("the naming pattern has an unknown field {%1}; it knows %2")
                .arg(match.captured(1), QStringLiteral("{artist}, {albumartist}, {album}, {title}, {track}, {disc}, "
                                                       "{year} and {genre}"));
        rest.replace(match.captured(0), QString());
    }
    if (rest.contains(QLatin1Char('{')) || rest.contains(QLatin1Char('}')))
        return QStringLiteral("the naming pattern %1 has a brace that opens no field").arg(pattern);
    for (const QString& part : pattern.split(QLatin1Char('/')))
        if (part.trimmed().isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return QStringLiteral("the naming pattern %1 has an empty, \".\" or \"..\" folder").arg(pattern);
    return {};
}

std::optional<QString> ExpandNamePattern(const QString& pattern, const CarriedTags& tags)
{
    if (!NamePatternProblem(pattern).isEmpty())
        return std::nullopt;
    QString name;
    qsizetype at = 0;
    QRegularExpressionMatchIterator fields = FieldExpression().globalMatch(pattern);
    while (fields.hasNext()) {
        const QRegularExpressionMatch match = fields.next();
        name += pattern.mid(at, match.capturedStart() - at);
        const std::optional<QString> value =
            FieldValue(tags, TagOf(match.captured(1)), match.captured(2).isEmpty() ? 0 : match.captured(2).toInt());
        if (!value)
            return std::nullopt;
        name += *value;
        at = match.capturedEnd();
    }
    name += pattern.mid(at);
    // The pattern's own text may end a part in spaces or dots around a field.
    QStringList parts = name.split(QLatin1Char('/'));
    for (QString& part : parts) {
        part = SafeName(Shortened(part));
        if (part.isEmpty())
            return std::nullopt;
    }
    return parts.join(QLatin1Char('/'));
}
