// wendrake-cli tag: shows a file's ID3v1 tag, or writes the given fields over it as the tag
// editor's OK does (fields not given keep their stored values).
#include "cli_common.h"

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

int RunTag(const QStringList& arguments)
{
    QStringList args = arguments;
    const QStringList operands = TakeOperandsAfterDoubleDash(args);
    if (operands.size() > 1)
        return UsageError(QStringLiteral("tag takes one file"));
    QString path = operands.value(0);
    ID3V1Texts given;
    bool changes = false;
    QString genreText;
    struct Option {
        const char* name;
        QString* target;
    };
    const Option options[] = {{"--title", &given.title},     {"--artist", &given.artist},
                              {"--album", &given.album},     {"--year", &given.year},
                              {"--comment", &given.comment}, {"--genre", &genreText}};
    bool set[6] = {};
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (!arg.startsWith(QLatin1String("--"))) {
            if (!path.isEmpty())
                return UsageError(QStringLiteral("tag takes one file"));
            path = arg;
            continue;
        }
        int which = -1;
        for (int i = 0; i < 6; ++i)
            if (arg == QLatin1String(options[i].name))
                which = i;
        if (which < 0)
            return UsageError(QStringLiteral("unknown option %1").arg(arg));
        if (args.isEmpty())
            return UsageError(QStringLiteral("%1 needs a value").arg(arg));
        *options[which].target = args.takeFirst();
        set[which] = true;
        changes = true;
    }
    if (path.isEmpty())
        return UsageError(QStringLiteral("tag takes one file"));
    if (set[3]
        && (given.year.size() > 4 || !given.year.contains(QRegularExpression(QStringLiteral("^[0-9]*$")))))
        return UsageError(QStringLiteral("--year takes at most 4 digits"));
    const int genreChoice = set[5] ? ParseGenre(genreText) : -1;
    if (set[5] && genreChoice < 0)
        return UsageError(QStringLiteral("unknown genre %1").arg(genreText));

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
