// The lines of a CUE sheet that libcue is given: ours, spelled as its grammar reads them.
#include "core/tags/cue_text.h"

#include <QRegularExpression>
#include <QStringList>

#include <array>
#include <optional>

namespace {

// libcue copies a value into a buffer of 1,024 bytes: a longer one is cut inside a character,
// or runs past the buffer's end.
constexpr qsizetype kLongestValue = 1000;

constexpr std::array kTrackModes = {"AUDIO",      "MODE1/2048", "MODE1/2352", "MODE2/2336",
                                    "MODE2/2048", "MODE2/2342", "MODE2/2332", "MODE2/2352"};
constexpr std::array kFileTypes = {"BINARY", "MOTOROLA", "AIFF", "WAVE", "MP3", "FLAC"};
// The CD-TEXT fields read from the sheet; the others are left out.
constexpr std::array kTextFields = {"TITLE", "PERFORMER", "SONGWRITER", "GENRE"};

template <size_t N>
bool OneOf(const QString& word, const std::array<const char*, N>& words)
{
    for (const char* known : words)
        if (word == QLatin1String(known))
            return true;
    return false;
}

// The words of a line's rest, split at any white space.
QStringList Words(const QString& rest)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return rest.split(space, Qt::SkipEmptyParts);
}

// The first word of a line (upper-cased: keywords are read in any case) and what follows it.
std::pair<QString, QString> Split(const QString& line)
{
    const QString trimmed = line.trimmed();
    qsizetype end = 0;
    while (end < trimmed.size() && !trimmed[end].isSpace())
        ++end;
    return {trimmed.left(end).toUpper(), trimmed.mid(end).trimmed()};
}

// A value as the sheet writes it: between quotes, or to the end of its line.
QString Unquoted(const QString& rest)
{
    if (rest.size() >= 2 && (rest.front() == u'"' || rest.front() == u'\'') && rest.back() == rest.front())
        return rest.mid(1, rest.size() - 2).trimmed();
    return rest;
}

// A value between quotes of the kind it does not hold (libcue knows no escape that it takes
// out), never with a backslash before the closing one (libcue would read on past it, to the
// next line's quote); cut at a character's end to what libcue keeps. Nothing when it holds both
// kinds of quote and may not be changed.
std::optional<QByteArray> Quoted(const QString& value, bool mayChange)
{
    QByteArray bytes = value.toUtf8();
    if (bytes.size() > kLongestValue) {
        qsizetype cut = kLongestValue;
        while (cut > 0 && (uchar(bytes[cut]) & 0xC0) == 0x80)
            --cut;
        bytes.truncate(cut);
    }
    char quote = '"';
    if (bytes.contains('"')) {
        if (!bytes.contains('\''))
            quote = '\'';
        else if (mayChange)
            bytes.replace('"', '\'');
        else
            return std::nullopt;
    }
    if (bytes.endsWith('\\'))
        bytes += ' ';  // the values read back are trimmed
    return quote + bytes + quote;
}

// "mm:ss:ff" as CD frames; nothing when it is not such a time.
std::optional<int64_t> CueFrames(const QString& time)
{
    static const QRegularExpression msf(QStringLiteral("^(\\d{1,5}):(\\d{1,2}):(\\d{1,2})$"));
    const QRegularExpressionMatch match = msf.match(time);
    if (!match.hasMatch())
        return std::nullopt;
    const int seconds = match.captured(2).toInt();
    const int frames = match.captured(3).toInt();
    if (seconds >= 60 || frames >= 75)
        return std::nullopt;
    return (match.captured(1).toLongLong() * 60 + seconds) * 75 + frames;
}

QString LineFault(int line, const char* fault)
{
    return QStringLiteral("line %1 of the sheet: %2").arg(line).arg(QLatin1String(fault));
}

// The sheet as libcue is given it, line by line, with what its parser needs to know of the
// tracks so far to read every line without a complaint.
class CleanSheet {
public:
    // A reason when the line makes the sheet unusable.
    QString Add(int number, const QString& line)
    {
        const auto [keyword, rest] = Split(line);
        if (keyword == QLatin1String("FILE"))
            return AddFile(number, rest);
        if (keyword == QLatin1String("TRACK"))
            return AddTrack(number, rest);
        if (keyword == QLatin1String("INDEX"))
            return AddIndex(number, rest);
        if (keyword == QLatin1String("ISRC"))
            AddIsrc(Unquoted(rest));
        else if (OneOf(keyword, kTextFields))
            AddText(keyword.toLatin1(), Unquoted(rest));
        else if (keyword == QLatin1String("REM"))
            AddRemark(rest);
        return {};  // a line of no use here
    }

    Result<QByteArray> Finished() const
    {
        if (m_tracks == 0)
            return Result<QByteArray>::Failed(QStringLiteral("the sheet names no track"));
        if (!m_trackHasStart)
            return Result<QByteArray>::Failed(QStringLiteral("track %1 has no INDEX 01").arg(m_tracks));
        return m_lines.join('\n') + '\n';
    }

private:
    QString AddFile(int number, const QString& rest)
    {
        QString name = rest;
        QString type;
        if (!rest.isEmpty() && (rest.front() == u'"' || rest.front() == u'\'')) {
            const qsizetype close = rest.lastIndexOf(rest.front());
            name = close > 0 ? rest.mid(1, close - 1) : rest.mid(1);
            type = close > 0 ? rest.mid(close + 1).trimmed().toUpper() : QString();
        } else if (const QStringList words = Words(rest); words.size() > 1) {
            type = words.back().toUpper();
            if (OneOf(type, kFileTypes))
                name = rest.left(rest.size() - words.back().size());
        }
        name = name.trimmed();
        if (name.isEmpty())
            return LineFault(number, "its FILE names no file");
        if (name.toUtf8().size() > kLongestValue)
            return LineFault(number, "the name its FILE gives is too long");
        const std::optional<QByteArray> quoted = Quoted(name, false);
        if (!quoted)
            return LineFault(number, "the name its FILE gives holds both kinds of quotes");
        const QByteArray fileLine =
            "FILE " + *quoted + ' ' + (OneOf(type, kFileTypes) ? type.toLatin1() : "WAVE");
        m_anyFile = true;
        m_fileLine = fileLine;
        // A FILE within a track, before its INDEX 01, is that track's; any other waits for the
        // next TRACK, and libcue complains of a second one waiting: the later one is meant.
        if (m_tracks > 0 && !m_trackHasStart) {
            m_lines.append(fileLine);
            m_fileInTrack = true;
        } else if (m_waitingFile >= 0) {
            m_lines[m_waitingFile] = fileLine;
        } else {
            m_waitingFile = m_lines.size();
            m_lines.append(fileLine);
        }
        return {};
    }

    QString AddTrack(int number, const QString& rest)
    {
        const QStringList words = Words(rest);
        static const QRegularExpression digits(QStringLiteral("^\\d{1,3}$"));
        if (words.size() < 2 || !digits.match(words[0]).hasMatch() || !OneOf(words[1].toUpper(), kTrackModes))
            return LineFault(number, "a TRACK needs its number and a mode such as AUDIO");
        if (m_tracks > 0 && !m_trackHasStart)
            return QStringLiteral("track %1 has no INDEX 01").arg(m_tracks);
        if (!m_anyFile)
            return QStringLiteral("track %1 names no FILE").arg(m_tracks + 1);
        // libcue gives the track after one with a FILE of its own the file before that FILE: it
        // is told again which file the tracks are in now.
        if (m_fileInTrack && m_waitingFile < 0)
            m_lines.append(m_fileLine);
        ++m_tracks;
        m_trackHasStart = false;
        m_fileInTrack = false;
        m_waitingFile = -1;
        m_lines.append(QByteArray("TRACK ") + QByteArray::number(words[0].toInt()) + ' '
                       + words[1].toUpper().toLatin1());
        return {};
    }

    QString AddIndex(int number, const QString& rest)
    {
        if (m_tracks == 0)
            return {};  // before any track: of no track
        const QStringList words = Words(rest);
        static const QRegularExpression index(QStringLiteral("^\\d{1,2}$"));
        const std::optional<int64_t> frames =
            words.size() >= 2 ? CueFrames(words[1]) : std::nullopt;  // a remark may follow
        if (!frames || !index.match(words[0]).hasMatch())
            return LineFault(number, "an INDEX needs a number and a time mm:ss:ff");
        const int which = words[0].toInt();
        if (which == 1)
            m_trackHasStart = true;
        m_lines.append(QStringLiteral("INDEX %1 %2:%3:%4")
                           .arg(which, 2, 10, QLatin1Char('0'))
                           .arg(*frames / 75 / 60, 2, 10, QLatin1Char('0'))
                           .arg(*frames / 75 % 60, 2, 10, QLatin1Char('0'))
                           .arg(*frames % 75, 2, 10, QLatin1Char('0'))
                           .toLatin1());
        return {};
    }

    // A track's ISRC, written bare: quoted, libcue takes it for the album's UPC.
    void AddIsrc(const QString& code)
    {
        static const QRegularExpression isrc(QStringLiteral("^[A-Za-z0-9-]{1,20}$"));
        if (m_tracks > 0 && isrc.match(code).hasMatch())
            m_lines.append("ISRC " + code.toLatin1());
    }

    void AddText(const QByteArray& field, const QString& value)
    {
        if (!value.isEmpty())
            m_lines.append(field + ' ' + *Quoted(value, true));
    }

    void AddRemark(const QString& rest)
    {
        const auto [key, value] = Split(rest);
        if ((key == QLatin1String("DATE") || key == QLatin1String("GENRE")) && !Unquoted(value).isEmpty())
            m_lines.append("REM " + key.toLatin1() + ' ' + *Quoted(Unquoted(value), true));
    }

    QByteArrayList m_lines;
    int m_tracks = 0;
    bool m_trackHasStart = false;  // the last track has its INDEX 01
    bool m_anyFile = false;
    qsizetype m_waitingFile = -1;  // the line of a FILE for the next track, until it comes
    QByteArray m_fileLine;         // the last FILE, which the tracks are in from now on
    bool m_fileInTrack = false;    // the last track got a FILE before its INDEX 01
};

}  // namespace

Result<QByteArray> CleanCueText(const QString& text)
{
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    CleanSheet sheet;
    int number = 0;
    for (const QString& line : text.split(lineEnd)) {
        ++number;
        if (const QString fault = sheet.Add(number, line); !fault.isEmpty())
            return Result<QByteArray>::Failed(fault);
    }
    return sheet.Finished();
}
