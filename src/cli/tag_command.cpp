// wendrake-cli tag: shows a file's ID3v1 and ID3v2 tags, or writes the given fields over the
// ID3v1 tag and into an existing ID3v2 tag as the tag editor's OK does (fields not given keep
// their stored values).
#include "cli_common.h"
#include "command_line.h"

#include "core/tags/tag_transfer.h"
#include "core/io/temporary_files.h"
#include "core/tags/id3v1.h"
#include "core/tags/id3v2_sync.h"
#include "core/tags/tag_writer.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>

namespace {

// A genre by its exact name, then ignoring case, or by its number (0 to 255).
int ParseGenre(const QString& text)
{
    // Names win over numbers, and -1 stands for no genre. Text that is no genre name goes through
    // toInt: "200" gives 200, while "256" and "abc" give -1.
    if (const int index = GenreIndex(text); index >= 0)
        return index;
    bool ok = false;
    const int number = text.toInt(&ok);
    return ok && number >= 0 && number <= 255 ? number : -1;
}

void Print(const Id3v1Fields& fields)
{
    const ID3V1Texts t = TextsOf(fields);
    const int genre = uint8_t(fields.genre);
    const QString name =
        genre < GenreNames().size() ? GenreNames()[genre].trimmed() : QStringLiteral("(none)");
    std::printf("Title: %s\nArtist: %s\nAlbum: %s\nYear: %s\nComment: %s\nGenre: %s (%d)\n",
                Printable(t.title).constData(), Printable(t.artist).constData(), Printable(t.album).constData(), Printable(t.year).constData(),
                Printable(t.comment).constData(), Printable(name).constData(), genre);
    if (t.track > 0)
        std::printf("Track: %d\n", t.track);
}

void Print(const ID3V2Fields& tag)
{
    std::printf("ID3v2.%d tag:\n", tag.version);
    const std::pair<const char*, const QString*> lines[] = {
        {"Title", &tag.title}, {"Artist", &tag.artist},
        {"Album", &tag.album}, {"Album artist", &tag.albumArtist},
        {"Year", &tag.year},   {"Track", &tag.track},
        {"Genre", &tag.genre}, {"Comment", &tag.comment},
    };
    for (const auto& [label, value] : lines)
        if (!value->isEmpty())
            std::printf("  %s: %s\n", label, Printable(*value).constData());
    if (tag.pictures > 0)
        std::printf("  Pictures: %d\n", tag.pictures);
}

}  // namespace

int RunTag(QStringList args)
{
    CommandLine command(QStringLiteral("tag"),
                        QStringLiteral("Shows an MP3 file's ID3v1 tag (and its ID3v2 tag, when it has one), "
                                       "or writes the given fields over the ID3v1 tag and into the ID3v2 tag "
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
    const QCommandLineOption trackOption(QStringLiteral("track"),
                                         QStringLiteral("The track number (1 to 255; 0 removes it)."),
                                         QStringLiteral("N"));
    parser.addOption(trackOption);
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
    std::optional<int> track;
    if (parser.isSet(trackOption)) {
        bool ok = false;
        track = parser.value(trackOption).toInt(&ok);
        if (!ok || *track < 0 || *track > 255)
            return command.UsageError(QStringLiteral("--track takes a number from 0 to 255"));
        changes = true;
    }

    // An ID3v1 tag belongs at the end of an MP3 only: appended to a FLAC or a WAV file it is
    // 128 bytes of garbage that can break it. The content decides, never the name.
    if (const Result<void> mpeg = HoldsMpegAudio(path); !mpeg) {
        PrintError(QStringLiteral("%1: %2").arg(path, mpeg.Reason()));
        return kExitFailed;
    }

    Id3v1Fields fields;
    if (const Result<void> read = ReadID3V1(fields, path); !read) {
        PrintError(QStringLiteral("%1: %2").arg(path, read.Reason()));
        return kExitFailed;
    }
    // TagLib reads an ID3v2 tag whole, inflating its compressed frames as it goes: one the scan
    // would cut is neither shown nor changed, and the ID3v1 tag is edited alone.
    const QStringList dangers = DroppedFromTags(path);
    if (!dangers.isEmpty())
        PrintError(QStringLiteral("%1: its ID3v2 tag is left as it is: it holds %2")
                       .arg(path, dangers.join(QStringLiteral(", "))));
    if (!changes) {
        Print(fields);
        if (const std::optional<ID3V2Fields> v2 = dangers.isEmpty() ? ReadID3V2(path) : std::nullopt)
            Print(*v2);
        return kExitOk;
    }
    ID3V1Texts texts = TextsOf(fields);
    QString* current[5] = {&texts.title, &texts.artist, &texts.album, &texts.year, &texts.comment};
    for (int i = 0; i < 5; ++i)
        if (set[i])
            *current[i] = *options[i].target;
    if (track)
        texts.track = *track;
    const int genre = set[5] ? genreChoice : uint8_t(fields.genre);
    // The ID3v2 tag, where there is one, takes the same fields.
    ID3V2Changes v2;
    std::optional<QString>* v2Fields[5] = {&v2.title, &v2.artist, &v2.album, &v2.year, &v2.comment};
    for (int i = 0; i < 5; ++i)
        if (set[i])
            *v2Fields[i] = *options[i].target;
    if (set[5] && genreChoice < GenreNames().size())
        v2.genre = GenreNames()[genreChoice].trimmed();
    v2.track = track;
    if (!dangers.isEmpty())
        v2 = ID3V2Changes{};
    Id3v1Fields written;
    // Written in place or through a copy: either way, what a killed edit left here goes.
    platform::RemoveAbandonedTemporaryFilesOnce(QFileInfo(path).absolutePath());
    if (const Result<void> done = WriteTags(path, TagEdit{texts, genre, v2}, written); !done) {
        PrintError(QStringLiteral("%1: %2").arg(path, done.Reason()));
        return kExitFailed;
    }
    return kExitOk;
}
