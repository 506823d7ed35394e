#include "core/convert/original_removal.h"

#include "core/convert/cut_source.h"
#include "core/io/log.h"
#include "core/convert/target_check.h"
#include "core/io/trash.h"

#include <QFile>
#include <QStringList>

#include <algorithm>

namespace {

RemovalResult Kept(const QString& source, const QString& because, const QString& summary = {}, bool noTrash = false)
{
    WriteLogStrings("Kept %s: %s", source, because);
    return {false, because, noTrash, summary};
}

}  // namespace

RemovalResult DeleteConvertedSource(const ConvertedSource& converted, OriginalRemoval how)
{
    // The source first: what is missing from a cut file, or an edit made since it was read, is
    // in no output.
    if (const QString cut = converted.cutShort ? *converted.cutShort : CutShortDetail(converted.source);
        !cut.isEmpty())
        return Kept(converted.source, QStringLiteral("it is cut short (%1)").arg(cut), QStringLiteral("cut short"));
    if (!converted.read || platform::IdentityOf(converted.source) != converted.read)
        return Kept(converted.source, QStringLiteral("it changed during the batch, after it was read for its conversion"),
                    QStringLiteral("changed during the batch"));
    if (!converted.written || platform::IdentityOf(converted.target) != converted.written)
        return Kept(converted.source,
                    QStringLiteral("its output %1 is not the file its conversion wrote").arg(converted.target));
    if (const Result<void> checked =
            converted.targetCheck ? *converted.targetCheck : CheckTarget(converted.source, converted.target);
        !checked)
        return Kept(converted.source, checked.Reason());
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
    case platform::TrashResult::Moved: return {true, {}, false};
    // Nothing goes for good unless that was asked for: a Trash that cannot be made keeps it.
    case platform::TrashResult::NoTrash: return Kept(converted.source, error, {}, true);
    case platform::TrashResult::Failed: break;
    }
    return Kept(converted.source, QStringLiteral("it cannot be moved to the Trash: %1").arg(error));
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
