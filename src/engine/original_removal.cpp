/*
 * Removes a source after its conversion, once its output has passed two tests: it is still the
 * file the run wrote, and the target check found no problem. Whatever fails on the way leaves the
 * source in place, with the reason logged and returned. The results of a batch then go to
 * KeptOriginalsText, which condenses them into one line.
 */
#include "original_removal.h"

#include "engine/log.h"
#include "engine/target_check.h"
#include "platform/trash.h"

#include <QFile>
#include <QStringList>

#include <algorithm>

namespace {

RemovalResult Kept(const QString& source, const QString& because, bool noTrash = false)
{
    WriteLogStrings("Kept %s: %s", source, because);
    return {false, because, noTrash};
}

}  // namespace

RemovalResult DeleteConvertedSource(const ConvertedSource& converted, OriginalRemoval how)
{
    // A run that recorded no identity counts as a mismatch, so the source stays. This comes before
    // the target check, which would otherwise judge a file that has since been replaced.
    if (!converted.written || platform::IdentityOf(converted.target) != converted.written)
        return Kept(converted.source,
                    QStringLiteral("its output %1 is not the file its conversion wrote").arg(converted.target));
    // An empty string here means the worker's check passed; only a missing value makes the check
    // run now.
    const QString problem = converted.checkProblem ? *converted.checkProblem
                                                   : TargetCheckProblem(converted.source, converted.target);
    if (!problem.isEmpty())
        return Kept(converted.source, problem);
    if (how == OriginalRemoval::Permanently) {
        if (!QFile::remove(converted.source)) {
            WriteLogStrings("Cannot delete %s", converted.source, QString());
            return {false, QStringLiteral("it cannot be deleted"), false};
        }
        WriteLogStrings("Deleted %s for good, as asked", converted.source, QString());
        return {true, {}, false};
    }
    QString where;
    QString error;
    switch (platform::MoveToTrash(converted.source, where, error)) {
    // Only this case sets noTrash, which makes the summary quote the error text instead of
    // pointing to the log.
    case platform::TrashResult::Moved: return {true, {}, false};
    // Nothing goes for good unless that was asked for: a Trash that cannot be made keeps it.
    case platform::TrashResult::NoTrash: return Kept(converted.source, error, true);
    case platform::TrashResult::Failed: break;
    }
    return Kept(converted.source, QStringLiteral("it cannot be moved to the Trash: %1").arg(error));
}

QString KeptOriginalsText(const std::vector<RemovalResult>& results)
{
    // Trash-less places by name, in the order first met; every other reason is in the log.
    std::vector<std::pair<QString, int>> places;
    // Counts every kept source not marked noTrash, failed deletions and failed moves included.
    int unchecked = 0;
    for (const RemovalResult& result : results) {
        if (result.gone)
            continue;
        if (!result.noTrash) {
            ++unchecked;
            continue;
        }
        // Places are told apart by their exact text; a linear search in a vector keeps the order
        // in which they were met.
        const auto at = std::find_if(places.begin(), places.end(),
                                     [&](const auto& place) { return place.first == result.keptBecause; });
        if (at == places.end())
            places.emplace_back(result.keptBecause, 1);
        else
            ++at->second;
    }
    auto originals = [](int n) {
        return n == 1 ? QStringLiteral("1 original") : QStringLiteral("%1 originals").arg(n);
    };
    QStringList parts;
    // Two sources with "no Trash on /media/x" and one failed check give "kept 2 originals: no
    // Trash on /media/x; kept 1 original: the log says why".
    for (const auto& [because, count] : places)
        parts << QStringLiteral("kept %1: %2").arg(originals(count), because);
    if (unchecked > 0)
        parts << QStringLiteral("kept %1: the log says why").arg(originals(unchecked));
    return parts.join(QStringLiteral("; "));
}
