/*
 * Works out the path a converted file is written to: its folder, its name with the conversion's
 * extension, and a number when another file of the batch holds that path. The name comes from a
 * tag pattern, from the source's file name or from a cue track. Claims are read here but not made,
 * so a path from FreeTarget has to be claimed before the next call, or two sources can get the
 * same one.
 */
#include "core/batch/targets.h"

#include "core/io/log.h"
#include "core/batch/name_pattern.h"
#include "core/tags/tag_transfer.h"
#include "core/io/file.h"

#include <QDir>
#include <QFileInfo>

QString NumberedName(const QString& target, int n)
{
    const QFileInfo info(target);
    const QString stem = QDir(info.path()).filePath(info.completeBaseName());
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    return QStringLiteral("%1 (%2)").arg(stem).arg(n) + suffix;
}

QString FreeTarget(const QString& target, const ClaimedFiles& claimed, const ClaimedFiles* reserved)
{
    const auto taken = [&](const QString& path) {
        const ClaimedFiles::Key key = ClaimedFiles::KeyOf(path);
        return claimed.Holds(key) || (reserved && reserved->Holds(key));
    };
    // Claims alone decide here: a target that merely exists on disk is returned unchanged.
    if (!taken(target))
        return target;
    for (int n = 2;; ++n) {
        const QString candidate = NumberedName(target, n);
        // A numbered name must not hit a file on disk either: with Song.mp3 claimed and Song
        // (2).mp3 on disk, the result is Song (3).mp3.
        if (!taken(candidate) && !QFileInfo::exists(candidate)) {
            WriteLogStrings("%s is written by an earlier file of this batch; writing %s instead", target,
                            candidate);
            return candidate;
        }
    }
}

QString TargetFolder(const QString& source, const OutputSettings& options)
{
    if (options.OutputOpt() != kOutputBesideSource)
        return options.OutputPath();
    const QFileInfo info(source);
    return info.exists() ? info.absolutePath() : QString();
}

std::optional<QString> PatternTargetName(const QString& source, Conversion conversion, const QString& pattern,
                                         RunNotes& notes)
{
    if (pattern.isEmpty())
        return std::nullopt;
    // What is no regular file is never opened for its tags.
    const CarriedTags tags = platform::SpecialFileKind(source).isEmpty() ? ReadCarriedTags(source) : CarriedTags{};
    const Result<QString> name = ExpandNamePattern(pattern, tags);
    if (!name) {
        const QString& why = name.Reason();
        WriteLogStrings("%s: %s; it keeps its own name", source, why);
        notes.push_back({RunNote::Kind::Warning, why + QStringLiteral("; it keeps its own name")});
        return std::nullopt;
    }
    // The extension is appended without TargetStem, so a dot inside the expanded name is not taken
    // for an extension.
    return *name + TargetExtension(conversion);
}

QString TargetName(const QString& source, Conversion conversion)
{
    const QString name = QFileInfo(source).fileName();
    return TargetStem(name).toString() + TargetExtension(conversion);
}

QStringView TargetStem(QStringView name)
{
    // The last extension gives way: Song.flac becomes Song.mp3, Song.live.wav Song.live.mp3.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A name with no dot (-1) or with its last dot in first place is kept whole, so .wav becomes
    // .wav.mp3 and not a bare extension.
    return dot > 0 ? name.left(dot) : name;
}

std::optional<QString> TrackTargetName(const CueTrack& track, Conversion conversion, const QString& pattern,
                                       RunNotes& notes)
{
    CarriedTags tags;
    tags.properties = track.tags;
    const QString naming = pattern.isEmpty() ? QString::fromLatin1(kCueTrackNaming) : pattern;
    const Result<QString> name = ExpandNamePattern(naming, tags);
    if (name)
        return *name + TargetExtension(conversion);
    // Its own number names it then, so that the tracks of one image never take one name.
    notes.push_back({RunNote::Kind::Warning, name.Reason() + QStringLiteral("; it is named by its number")});
    // Padded to two digits: track 3 gives 03, track 12 gives 12.
    return QStringLiteral("%1").arg(track.number, 2, 10, QLatin1Char('0')) + TargetExtension(conversion);
}
