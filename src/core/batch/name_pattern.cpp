#include "core/batch/name_pattern.h"

#include "core/tags/tag_transfer.h"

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

// Names FAT, exFAT and NTFS keep for devices, also with an extension after them.
constexpr std::array<const char*, 22> kDeviceNames = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9",
};

// "{…}": one field, or choices between bars.
const QRegularExpression& BracesExpression()
{
    static const QRegularExpression braces(QStringLiteral("\\{([^{}]*)\\}"));
    return braces;
}

// One choice that is a field: its name and its width.
const QRegularExpression& FieldExpression()
{
    static const QRegularExpression field(QStringLiteral("^([a-z]+)(?::0([1-9]))?$"));
    return field;
}

const char* TagOf(const QString& field)
{
    for (const auto& [name, tag] : kFields)
        if (field == QLatin1String(name))
            return tag;
    return nullptr;
}

// A choice within braces: a field with its width, or (the last choice only) a text.
struct Choice {
    const char* tag = nullptr;  // null: text
    int width = 0;
    QString text;
};

// The choices of "{…}"'s inside, or the problem with them.
Result<std::vector<Choice>> ChoicesOf(const QString& inside)
{
    using Choices = Result<std::vector<Choice>>;
    const QStringList written = inside.split(QLatin1Char('|'));
    std::vector<Choice> choices;
    for (qsizetype i = 0; i < written.size(); ++i) {
        const QString& choice = written[i];
        if (choice.trimmed().isEmpty())
            return Choices::Failed(QStringLiteral("the naming pattern has an empty choice in {%1}").arg(inside));
        const QRegularExpressionMatch field = FieldExpression().match(choice);
        if (const char* tag = field.hasMatch() ? TagOf(field.captured(1)) : nullptr) {
            choices.push_back({tag, field.captured(2).isEmpty() ? 0 : field.captured(2).toInt(), {}});
        } else if (i > 0 && i == written.size() - 1) {
            choices.push_back({nullptr, 0, choice});
        } else {
            return Choices::Failed(
                QStringLiteral("the naming pattern has an unknown field {%1}; it knows %2")
                    .arg(choice, QStringLiteral("{artist}, {albumartist}, {album}, {title}, {track}, {disc}, "
                                                "{year} and {genre}")));
        }
    }
    return choices;
}

// A value as a part of a file name: nothing a file system refuses, no folder of its own, no
// hidden name.
QString SafeName(QString value)
{
    for (QChar& c : value)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    value = value.trimmed();
    if (value.startsWith(QLatin1Char('.')))
        value[0] = QLatin1Char('_');
    return value;
}

// A part of a path as FAT, exFAT and NTFS take it: those drop a trailing dot or space (two
// names would become one) and refuse a device's name.
QString PortablePart(QString part)
{
    for (qsizetype i = part.size() - 1;
         i >= 0 && (part[i] == QLatin1Char('.') || part[i] == QLatin1Char(' ')); --i)
        part[i] = QLatin1Char('_');
    const qsizetype dot = part.indexOf(QLatin1Char('.'));
    const QString stem = (dot < 0 ? part : part.left(dot)).trimmed();
    for (const char* device : kDeviceNames)
        if (stem.compare(QLatin1String(device), Qt::CaseInsensitive) == 0)
            return QStringLiteral("_") + (dot < 0 ? QString() : part.mid(dot));
    return part;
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

// The first of the choices that has a value.
std::optional<QString> ChosenValue(const std::vector<Choice>& choices, const CarriedTags& tags)
{
    for (const Choice& choice : choices) {
        if (!choice.tag)
            return SafeName(choice.text);
        if (std::optional<QString> value = FieldValue(tags, choice.tag, choice.width))
            return value;
    }
    return std::nullopt;
}

}  // namespace

Result<void> CheckNamePattern(const QString& pattern)
{
    const auto fails = [](QString why) { return Result<void>::Failed(std::move(why)); };
    if (pattern.trimmed().isEmpty())
        return fails(QStringLiteral("the naming pattern is empty"));
    if (pattern.startsWith(QLatin1Char('/')))
        return fails(
            QStringLiteral("the naming pattern %1 starts with a slash; it names files below the output folder")
                .arg(pattern));
    QRegularExpressionMatchIterator fields = BracesExpression().globalMatch(pattern);
    QString rest = pattern;
    while (fields.hasNext()) {
        const QRegularExpressionMatch match = fields.next();
        if (const auto choices = ChoicesOf(match.captured(1)); !choices)
            return fails(choices.Reason());
        rest.replace(match.captured(0), QString());
    }
    if (rest.contains(QLatin1Char('{')) || rest.contains(QLatin1Char('}')))
        return fails(QStringLiteral("the naming pattern %1 has a brace that opens no field").arg(pattern));
    for (const QString& part : pattern.split(QLatin1Char('/')))
        if (part.trimmed().isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return fails(QStringLiteral("the naming pattern %1 has an empty, \".\" or \"..\" folder").arg(pattern));
    return Result<void>::Done();
}

Result<QString> ExpandNamePattern(const QString& pattern, const CarriedTags& tags)
{
    const auto noName = [&] {
        return Result<QString>::Failed(QStringLiteral("the naming pattern %1 gives it no name").arg(pattern));
    };
    if (!CheckNamePattern(pattern))
        return noName();
    QString name;
    qsizetype at = 0;
    QRegularExpressionMatchIterator fields = BracesExpression().globalMatch(pattern);
    while (fields.hasNext()) {
        const QRegularExpressionMatch match = fields.next();
        name += pattern.mid(at, match.capturedStart() - at);
        const std::optional<QString> value = ChosenValue(*ChoicesOf(match.captured(1)), tags);
        if (!value)
            return Result<QString>::Failed(
                QStringLiteral("no tag for %1 of the naming pattern %2").arg(match.captured(0), pattern));
        name += *value;
        at = match.capturedEnd();
    }
    name += pattern.mid(at);
    // One tag written composed in one file and decomposed in another makes one folder.
    name = name.normalized(QString::NormalizationForm_C);
    // The pattern's own text may end a part in spaces or dots around a field.
    QStringList parts = name.split(QLatin1Char('/'));
    for (QString& part : parts) {
        part = PortablePart(SafeName(Shortened(part)));
        if (part.isEmpty())
            return noName();
    }
    return parts.join(QLatin1Char('/'));
}
