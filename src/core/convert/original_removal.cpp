#include "core/convert/original_removal.h"

#include "core/convert/cut_source.h"
#include "core/io/log.h"
#include "core/convert/target_check.h"
#include "core/io/trash.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

RemovalResult Kept(const QString& source, const QString& because, const QString& summary = {}, bool noTrash = false)
{
    WriteLogStrings("Kept %s: %s", source, because);
    return {false, because, noTrash, summary, source};
}

// Why the source must stay as it is: what is missing from a cut file, or an edit made since it
// was read, is in no output.
std::optional<RemovalResult> KeptAsItIs(const QString& source, const ConvertedSource& converted)
{
    if (const QString cut = converted.cutShort ? *converted.cutShort : CutShortDetail(source); !cut.isEmpty())
        return Kept(source, QStringLiteral("it is cut short (%1)").arg(cut), QStringLiteral("cut short"));
    if (!converted.read || platform::IdentityOf(source) != converted.read)
        return Kept(source, QStringLiteral("it changed during the batch, after it was read for its conversion"),
                    QStringLiteral("changed during the batch"));
    return std::nullopt;
}

// Why the output cannot stand in for what it was made of.
std::optional<RemovalResult> KeptForOutput(const QString& source, const ConvertedSource& converted)
{
    if (!converted.written || platform::IdentityOf(converted.target) != converted.written)
        return Kept(source, QStringLiteral("its output %1 is not the file its conversion wrote").arg(converted.target));
    if (const Result<void> checked = converted.targetCheck ? *converted.targetCheck
                                     : converted.track     ? CheckTrack(*converted.track, converted.target)
                                                           : CheckTarget(source, converted.target);
        !checked)
        return Kept(source, checked.Reason());
    return std::nullopt;
}

RemovalResult Remove(const QString& source, OriginalRemoval how)
{
    if (how == OriginalRemoval::Permanently) {
        if (!QFile::remove(source)) {
            WriteLogStrings("Cannot delete %s", source, QString());
            return {false, QStringLiteral("it cannot be deleted"), false, {}, source};
        }
        WriteLogStrings("Deleted %s for good, as asked", source, QString());
        return {true, {}, false, {}, source};
    }
    const Result<platform::Trashed> trashed = platform::MoveToTrash(source);
    if (!trashed)
        return Kept(source, QStringLiteral("it cannot be moved to the Trash: %1").arg(trashed.Reason()));
    // Nothing goes for good unless that was asked for: a Trash that cannot be made keeps it.
    if (!trashed->moved)
        return Kept(source, QStringLiteral("no Trash on %1").arg(trashed->where), {}, true);
    return {true, {}, false, {}, source};
}

// Whether the cuts of these tracks leave no part of their image out, from its start to its end.
// Their numbers alone cannot tell: tracks of two sheets of one image number their own cuts.
bool CoverTheImage(const std::vector<const ConvertedSource*>& tracks)
{
    std::vector<std::pair<int64_t, int64_t>> cuts;  // start and end; an end of -1 is the image's
    for (const ConvertedSource* converted : tracks) {
        if (!converted->track)
            return false;
        cuts.emplace_back(converted->track->start, converted->track->end);
    }
    std::sort(cuts.begin(), cuts.end());
    int64_t reached = 0;
    for (const auto& [start, end] : cuts) {
        if (start > reached)
            return false;  // what lies between is in no output
        if (end < 0)
            return true;
        reached = std::max(reached, end);
    }
    return false;
}

}  // namespace

RemovalResult DeleteConvertedSource(const ConvertedSource& converted, OriginalRemoval how)
{
    if (auto kept = KeptAsItIs(converted.source, converted))
        return *kept;
    if (auto kept = KeptForOutput(converted.source, converted))
        return *kept;
    return Remove(converted.source, how);
}

RemovalResult DeleteConvertedImage(const std::vector<const ConvertedSource*>& tracks, OriginalRemoval how)
{
    if (tracks.empty())
        return {};
    const QString& image = tracks.front()->source;
    // No one track stands in for all of the image: every one of its sheet must have come out.
    std::vector<int> numbers;
    for (const ConvertedSource* converted : tracks)
        numbers.push_back(converted->track ? converted->track->number : 0);
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    // A sheet that did not say how many tracks the image holds keeps it.
    const int wanted = tracks.front()->track ? tracks.front()->track->imageTracks : 0;
    if (wanted < 1 || int(numbers.size()) < wanted)
        return Kept(image,
                    QStringLiteral("it is an album image, and only %1 of its %2 tracks were converted")
                        .arg(numbers.size())
                        .arg(wanted),
                    QStringLiteral("not every track of an album image converted"));
    if (!CoverTheImage(tracks))
        return Kept(image, QStringLiteral("it is an album image, and the tracks converted from it leave a part of it out"),
                    QStringLiteral("not every track of an album image converted"));
    for (const ConvertedSource* converted : tracks)
        if (auto kept = KeptAsItIs(image, *converted))
            return *kept;
    for (const ConvertedSource* converted : tracks)
        if (auto kept = KeptForOutput(image, *converted))
            return *kept;
    return Remove(image, how);
}

QString KeptOriginalsText(const std::vector<RemovalResult>& results)
{
    // By summary (Trash-less places by name), in the order first met; every other reason is in
    // the log.
    std::vector<std::pair<QString, int>> groups;
    int unsummed = 0;
    for (const RemovalResult& result : results) {
        if (result.gone)
            continue;
        const QString& summary = result.noTrash ? result.keptBecause : result.summary;
        if (summary.isEmpty()) {
            ++unsummed;
            continue;
        }
        const auto at = std::find_if(groups.begin(), groups.end(),
                                     [&](const auto& group) { return group.first == summary; });
        if (at == groups.end())
            groups.emplace_back(summary, 1);
        else
            ++at->second;
    }
    auto originals = [](int n) {
        return n == 1 ? QStringLiteral("1 original") : QStringLiteral("%1 originals").arg(n);
    };
    QStringList parts;
    for (const auto& [summary, count] : groups)
        parts << QStringLiteral("kept %1: %2").arg(originals(count), summary);
    if (unsummed > 0)
        parts << QStringLiteral("kept %1: the log says why").arg(originals(unsummed));
    return parts.join(QStringLiteral("; "));
}
