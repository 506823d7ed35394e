// wendrake-cli tag: shows a file's ID3v1 tag, or writes the given fields over it as the tag
// editor's OK does (fields not given keep their stored values).
#include "cli_common.h"
#include "command_line.h"

#include "tageditor/id3v1.h"

#include <QRegularExpression>

#include <cstdio>

namespace {

// A genre by its exact name, then ignoring case, or by its number (0 to 255).
int ParseGenre(const QString& text)
{
    const QStringList& names = GenreNames();
    qsizetype index = names.indexOf(text);
    if (index < 0)
        for (qsizetype i = 0; i < names.size() && index < 0; ++i)
            if (names[i].trimmed().compare(text, Qt::CaseInsensitive) == 0)
                index = i;
    if (index >= 0)
        return int(index);
    bool ok = false;
    const int number = text.toInt(&ok);
    return ok && number >= 0 && number <= 255 ? number : -1;
}

void Print(const CID3V1Fields& fields)
{
    const ID3V1Texts t = TextsOf(fields);
    const int genre = uint8_t(fields.genre);
    const QString name =
        genre < GenreNames().size() ? GenreNames()[genre].trimmed() : QStringLiteral("(none)");
    std::printf("Title: %s\nArtist: %s\nAlbum: %s\nYear: %s\nComment: %s\nGenre: %s (%d)\n",
                qPrintable(t.title), qPrintable(t.artist), qPrintable(t.album), qPrintable(t.year),
                qPrintable(t.comment), qPrintable(name), genre);
}

}  // namespace

int RunTag(const QStringList& args)
{
    CommandLine command(QStringLiteral("tag"),
                        QStringLiteral("Shows an MP3 file's ID3v1 tag, or writes the given fields over it "
                                       "(fields not given keep their stored values)."));
    QCommandLineParser& parser = command.Parser();
    ID3V1Texts given;
    QString genreText;
    struct Field {
        QString name;
        QString* target;
        const char* help;
    };
    const Field options[] = {
        {QStringLiteral("title"), &given.title, "The title (30 bytes)."},
        {QStringLiteral("artist"), &given.artist, "The artist (30 bytes)."},
        {QStringLiteral("album"), &given.album, "The album (30 bytes)."},
        {QStringLiteral("year"), &given.year, "The year (up to 4 digits)."},
        {QStringLiteral("comment"), &given.comment, "The comment (28 bytes)."},
        {QStringLiteral("genre"), &genreText, "The genre, by its name or number (0 to 255)."},
    };
    for (const Field& field : options)
        parser.addOption({field.name, QLatin1String(field.help), field.name.toUpper()});
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The MP3 file."));
    if (const auto done = command.Parse(args))
        return *done;
    if (parser.positionalArguments().size() != 1)
        return command.UsageError(QStringLiteral("tag takes one file"));
    const QString path = parser.positionalArguments().constFirst();
    bool set[6] = {};
    bool changes = false;
    for (int i = 0; i < 6; ++i)
        if (parser.isSet(options[i].name)) {
            *options[i].target = parser.value(options[i].name);
            set[i] = changes = true;
        }
    if (set[3]
        && (given.year.size() > 4 || !given.year.contains(QRegularExpression(QStringLiteral("^[0-9]*$")))))
        return command.UsageError(QStringLiteral("--year takes at most 4 digits"));
    const int genreChoice = set[5] ? ParseGenre(genreText) : -1;
    if (set[5] && genreChoice < 0)
        return command.UsageError(QStringLiteral("unknown genre %1").arg(genreText));

    CID3V1Fields fields;
    QString error;
    if (!ReadID3V1(fields, path, &error)) {
        PrintError(QStringLiteral("%1: %2").arg(path, error));
        return kExitFailed;
    }
    if (!changes) {
        Print(fields);
        return kExitOk;
    }
    ID3V1Texts texts = TextsOf(fields);
    QString* current[5] = {&texts.title, &texts.artist, &texts.album, &texts.year, &texts.comment};
    for (int i = 0; i < 5; ++i)
        if (set[i])
            *current[i] = *options[i].target;
    const int genre = set[5] ? genreChoice : uint8_t(fields.genre);
    CID3V1Fields written;
    if (!WriteID3V1(written, path, texts, genre, &error)) {
        PrintError(QStringLiteral("%1: %2").arg(path, error));
        return kExitFailed;
    }
    return kExitOk;
}
