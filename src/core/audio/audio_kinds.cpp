/*
 * Sorts paths into kinds by their extension alone, without opening a file. One static table serves
 * both the name checks and the dialog's filter texts, so a new extension there reaches both. Its
 * entries must be lower case, because Extension lowers the name before the lookup.
 */
#include "core/audio/audio_kinds.h"

namespace platform {
namespace {

struct Kind {
    int stored;  // as the Add dialog has stored it: 1 MP3 and 2 WAV from the first filters on
    const char* name;
    QStringList extensions;
};

const QList<Kind>& Kinds()
{
    // 3 and 7 are not free for a new kind: AudioFilters gives them to the combined filter and the
    // CUE sheets.
    static const QList<Kind> kinds = {
        {1, "MP3 Files", {QStringLiteral("mp3")}},
        {2, "Wave Files", {QStringLiteral("wav")}},
        {4, "FLAC Files", {QStringLiteral("flac")}},
        {5, "AIFF Files", {QStringLiteral("aif"), QStringLiteral("aiff"), QStringLiteral("aifc")}},
        {6,
         "Ogg Vorbis and Opus Files",
         {QStringLiteral("ogg"), QStringLiteral("oga"), QStringLiteral("opus")}},
    };
    return kinds;
}

QString Extension(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // The dot must follow the last slash: "a.b/song" has no extension. A missing dot is -1 and
    // fails too.
    return dot > slash && dot > 0 ? path.mid(dot + 1).toLower() : QString();
}

QString Patterns(const QStringList& extensions)
{
    QStringList patterns;
    for (const QString& extension : extensions)
        patterns << QStringLiteral("*.") + extension;
    // Upper case follows as a second run: aif and aiff give "*.aif *.aiff *.AIF *.AIFF".
    for (const QString& extension : extensions)
        patterns << QStringLiteral("*.") + extension.toUpper();
    return patterns.join(u' ');
}

}  // namespace

bool IsMp3Name(const QString& path)
{
    return Extension(path) == QLatin1String("mp3");
}

bool IsPcmSourceName(const QString& path)
{
    const QString extension = Extension(path);
    // An empty extension matches nothing, since no kind lists one.
    for (const Kind& kind : Kinds())
        if (kind.stored != 1 && kind.extensions.contains(extension))
            return true;
    return false;
}

bool IsAudioName(const QString& path)
{
    return IsMp3Name(path) || IsPcmSourceName(path);
}

QList<AudioFilter> AudioFilters()
{
    // These two lead the combined filter; the check below keeps the table from adding them again.
    QStringList all = {QStringLiteral("wav"), QStringLiteral("mp3")};
    for (const Kind& kind : Kinds())
        for (const QString& extension : kind.extensions)
            if (!all.contains(extension))
                all << extension;
    // A CUE sheet is no audio of its own, but it lists as the tracks of the album it cuts.
    const QStringList sheets = {QStringLiteral("cue")};
    QList<AudioFilter> filters = {{3, QStringLiteral("Audio files (%1)").arg(Patterns(all + sheets))}};
    for (const Kind& kind : Kinds())
        filters.push_back({kind.stored, QStringLiteral("%1 (%2)").arg(QLatin1String(kind.name),
                                                                      Patterns(kind.extensions))});
    filters.push_back({7, QStringLiteral("CUE Sheets (%1)").arg(Patterns(sheets))});
    return filters;
}

}  // namespace platform
