/*
 * Converts a list of files on several threads and removes converted sources on request. Run starts
 * the workers; each loops in Work, taking a source and its target from NextFile, converting it and
 * posting the outcome to the owner. Planning is serialised by one mutex and overwrite questions by
 * another, while the conversions run side by side. Removal is separate: DeleteConvertedSource
 * takes one finished source, and KeptOriginalsText sums up the results.
 */
#include "batch_job.h"

#include "engine/job_messages.h"
#include "engine/log.h"
#include "engine/target_check.h"
#include "engine/transcoder.h"
#include "platform/file.h"
#include "platform/output_file.h"
#include "platform/trash.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <new>
#include <optional>

namespace {

constexpr qsizetype kLoggedErrorLength = 254;

}  // namespace

QString FreeTarget(const QString& target, const ClaimedFiles& claimed)
{
    // An unclaimed target is returned even if it exists on disk; whether to replace that file is
    // decided later, in Work.
    if (!claimed.Holds(target))
        return target;
    const QFileInfo info(target);
    // completeBaseName drops only the last extension, so the stem of Song.live.mp3 is Song.live
    // and its suffix .mp3.
    const QString stem = QDir(info.path()).filePath(info.completeBaseName());
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)").arg(stem).arg(n) + suffix;
        // A numbered name must be free on disk as well as unclaimed, so that an older "(2)" file
        // is left alone.
        if (!claimed.Holds(candidate) && !QFileInfo::exists(candidate)) {
            WriteLogStrings("%s is written by an earlier file of this batch; writing %s instead", target,
                            candidate);
            return candidate;
        }
    }
}

QString TargetFolder(const QString& source, const COutputOptions& options)
{
    if (options.OutputOpt() != kOutputBesideSource)
        return options.OutputPath();
    const QFileInfo info(source);
    // A source that no longer exists yields an empty folder, which NextFile reports as a failed
    // file.
    return info.exists() ? info.absolutePath() : QString();
}

QString TargetName(const QString& source, JobKind kind)
{
    // The last extension gives way: Song.flac becomes Song.mp3, Song.live.wav Song.live.mp3.
    const QString name = QFileInfo(source).fileName();
    // A dot in first place is part of the name, not the start of an extension: ".flac" becomes
    // ".flac.mp3", and "Song" without a dot becomes "Song.mp3".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return (dot > 0 ? name.left(dot) : name)
           + (kind == kJobWavToMp3 ? QStringLiteral(".mp3") : QStringLiteral(".wav"));
}

namespace {

RemovalResult Kept(const QString& source, const QString& because, bool noTrash = false)
{
    WriteLogStrings("Kept %s: %s", source, because);
    return {false, because, noTrash};
}

}  // namespace

RemovalResult DeleteConvertedSource(const ConvertedSource& converted, OriginalRemoval how)
{
    // Without a recorded identity there is nothing to compare with, so the source stays. This
    // comes before the check result below, which says something only about the file the run wrote.
    if (!converted.written || platform::IdentityOf(converted.target) != converted.written)
        return Kept(converted.source,
                    QStringLiteral("its output %1 is not the file its conversion wrote").arg(converted.target));
    // An empty string here means that the worker's check passed; the check is made now only if the
    // worker made none.
    const QString problem = converted.checkProblem ? *converted.checkProblem
                                                   : TargetCheckProblem(converted.source, converted.target);
    if (!problem.isEmpty())
        return Kept(converted.source, problem);
    if (how == OriginalRemoval::Permanently) {
        if (!QFile::remove(converted.source)) {
            WriteLogStrings("Cannot delete %s", converted.source, QString());
            // noTrash stays false, so KeptOriginalsText counts this one among those the log
            // explains.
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
    case platform::TrashResult::NoTrash: return Kept(converted.source, error, true);
    case platform::TrashResult::Failed: break;
    }
    return Kept(converted.source, QStringLiteral("it cannot be moved to the Trash: %1").arg(error));
}

// Two sources kept with "no Trash on /media/x" and one with a failed check give "kept 2 originals:
// no Trash on /media/x; kept 1 original: the log says why". The reason text itself is the grouping
// key, so it has to read the same for each file of a place.
QString KeptOriginalsText(const std::vector<RemovalResult>& results)
{
    // Trash-less places by name, in the order first met; every other reason is in the log.
    std::vector<std::pair<QString, int>> places;
    int unchecked = 0;
    for (const RemovalResult& result : results) {
        if (result.gone)
            continue;
        if (!result.noTrash) {
            ++unchecked;
            continue;
        }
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
    for (const auto& [because, count] : places)
        parts << QStringLiteral("kept %1: %2").arg(originals(count), because);
    if (unchecked > 0)
        parts << QStringLiteral("kept %1: the log says why").arg(originals(unchecked));
    return parts.join(QStringLiteral("; "));
}

JobRunner::JobRunner(QObject* owner, JobSnapshot snapshot, AskOverwrite askOverwrite)
    : m_owner(owner), m_snapshot(std::move(snapshot)), m_askOverwrite(std::move(askOverwrite))
{
    // The reserved files count as claimed from the start, so FreeTarget steers every target away
    // from them. This has to be done before the thread starts, since the workers use m_claimed.
    m_claimed = m_snapshot.reserved;
    m_worker = std::thread([this] { Run(); });
}

JobRunner::~JobRunner()
{
    // Cancel comes first, or Join would wait for the whole remaining list. The join itself is
    // required: destroying a std::thread that is still joinable ends the program.
    Cancel();
    Join();
}

void JobRunner::Join()
{
    if (m_worker.joinable())
        m_worker.join();
}

void JobRunner::Post(JobEvent* event) const
{
    // postEvent may be called from any thread and takes ownership of the event. The owner is a
    // plain pointer, so it must outlive the runner.
    QCoreApplication::postEvent(m_owner, event);
}

void JobRunner::Run()
{
    // At least one worker and no more than there are files: 8 workers for 3 files give 3, and 0
    // workers give 1. An empty list still gets one, which finds nothing to do.
    const size_t count = std::clamp<size_t>(size_t(std::max(m_snapshot.workers, 1)), 1,
                                            std::max<size_t>(m_snapshot.entries.size(), 1));
    std::vector<std::thread> workers;
    workers.reserve(count);
    for (size_t i = 0; i < count; ++i)
        workers.emplace_back([this] { Work(); });
    for (std::thread& worker : workers)
        worker.join();
    // Posted after all workers have been joined, so no event of a file can follow it.
    Post(new JobEvent(WM_JOB_COMPLETE, m_successes.load(), m_snapshot.kind));
    m_finished = true;
}

std::optional<JobRunner::Planned> JobRunner::NextFile()
{
    const JobKind kind = m_snapshot.kind;
    // The lock covers the whole planning step, including the folder creation and the checks on
    // disk. Without it two workers could settle on the same target, and the names would depend on
    // which came first.
    std::lock_guard lock(m_planMutex);
    while (!m_cancel && m_next < m_snapshot.entries.size()) {
        const JobSnapshot::Entry& entry = m_snapshot.entries[m_next++];
        const QString& source = entry.path;
        if (!m_snapshot.playerFile.isEmpty() && source == m_snapshot.playerFile) {
            Post((new JobEvent(WM_JOB_FILE_SKIPPED, 0, kind, QString(), source))->ForRow(entry.row));
            continue;
        }
        if (kind == kJobMp3ToWav) {
            WriteLogStrings("Path finding file name %s", source, QString());
            WriteLogStrings("Getting target file name %s", QFileInfo(source).fileName(), QString());
        }
        const bool keptTree = !entry.targetFolder.isEmpty();
        const QString folder = keptTree ? entry.targetFolder : TargetFolder(source, m_snapshot.options);
        if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
            errno = 0;
            // The options' folder is created one level deep, a kept tree with its parents.
            const bool made = !folder.isEmpty() && (keptTree ? QDir().mkpath(folder) : QDir().mkdir(folder));
            if (!made) {
                // An empty folder was never tried, so it is logged as ENOENT; a failed creation
                // that left errno at 0 is logged as EACCES.
                const int error = folder.isEmpty() ? ENOENT : (errno ? errno : EACCES);
                WriteLogStrings("Failed to create path %s %s", folder, QString());
                WriteLogInt("Failed to create path, Error is %d", error);
                Post((new JobEvent(WM_JOB_FILE_DONE, 0, kind, QString(), source, false, std::nullopt,
                                   QStringLiteral("the folder %1 cannot be created").arg(folder)))
                         ->ForRow(entry.row));
                continue;
            }
        }
        const QString wanted = QDir::cleanPath(QDir(folder).filePath(TargetName(source, kind)));
        // Take Song.mp3 and Song.wav in one batch that runs both ways. Song.wav is reserved and
        // exists, so Song.mp3 is skipped when overwriting needs a question. When it does not,
        // FreeTarget below names the output "Song (2).wav".
        if (m_snapshot.options.PromptForOverwrite() != 0 && m_snapshot.reserved.Holds(wanted)
            && QFileInfo::exists(wanted)) {
            // Never replaced, and no question asked: a second run over the same files skips
            // what the first one made instead of adding "(2)" copies.
            Post((new JobEvent(WM_JOB_FILE_SKIPPED, 0, kind, wanted, source))->ForRow(entry.row));
            continue;
        }
        const QString target = FreeTarget(wanted, m_claimed);
        // A claim is not given back, even if the overwrite is declined or the run fails; a later
        // file with the same target still gets a numbered name.
        m_claimed.Claim(target);
        if (kind == kJobMp3ToWav)
            WriteLogStrings("Convert %s to %s", source, target);
        // The entry pointer stays valid outside the lock because the snapshot's list is not
        // changed while the job runs.
        return Planned{&entry, target};
    }
    return std::nullopt;
}

// A worker: reads only the snapshot, writes only files and the log, talks only by posting.
// A failure, whatever raised it, is that file's alone: the batch goes on with the next one.
void JobRunner::Work()
{
    const JobKind kind = m_snapshot.kind;
    int row = -1;
    int shownPercent = -1;
    // Only a change is posted: a chunk-by-chunk stream of equal values would keep the receiving
    // thread busy for nothing while the workers want every core.
    CTranscoder transcoder([this, &row, &shownPercent](int percent) {
        if (percent != shownPercent) {
            shownPercent = percent;
            Post((new JobEvent(WM_JOB_PROGRESS, percent, 0))->ForRow(row));
        }
    });
    // The flag is shared by all workers, so one Cancel reaches every running conversion.
    transcoder.SetCancelFlag(&m_cancel);
    transcoder.SetDiagnostics(m_snapshot.diagnostics);
    transcoder.SetCopyTags(m_snapshot.options.CopyTags() != 0);
    while (const std::optional<Planned> planned = NextFile()) {
        const QString& source = planned->entry->path;
        const QString& target = planned->target;
        row = planned->entry->row;
        // Back to a value that is no percentage, so the first report of this file is posted even
        // if it equals the last one of the file before.
        shownPercent = -1;
        if (QFileInfo::exists(target) && m_snapshot.options.PromptForOverwrite() != 0) {
            // Asked one at a time; the other workers go on meanwhile.
            std::lock_guard lock(m_questionMutex);
            // m_cancel is read again under the lock, since the job may have been cancelled while
            // this worker waited for its turn to ask.
            if (m_cancel || !m_askOverwrite(target)) {
                Post((new JobEvent(WM_JOB_FILE_SKIPPED, 0, kind, target, source))->ForRow(row));
                continue;
            }
        }

        Post((new JobEvent(WM_JOB_FILE_START, row, kind))->ForRow(row));
        bool ok = false;
        QString reason;
        if (const QString special = platform::SpecialFileKind(source); !special.isEmpty()) {
            // Replaced since it was listed: opening a FIFO would hold this worker past any cancel.
            reason = QStringLiteral("Cannot convert %1: it is not a regular file but %2").arg(source, special);
            WriteLog(reason);
        } else {
            try {
                ok = kind == kJobWavToMp3 ? transcoder.EncodeWavToMp3(source, target, m_snapshot.config)
                                          : transcoder.DecodeMp3ToWav(source, target);
                reason = transcoder.LastError();
            } catch (const platform::CFileException& e) {
                reason = e.GetErrorMessage().left(kLoggedErrorLength);
                WriteLog(reason);
            } catch (const std::bad_alloc&) {
                reason = QStringLiteral("Out of memory");
                WriteLog(reason);
            }
        }
        // No done event is posted for such a file. One that finished in spite of the cancel is
        // still counted and reported below.
        if (m_cancel && !ok)
            break;  // stopped, not failed
        std::optional<platform::FileIdentity> written;
        std::optional<QString> checkProblem;
        if (ok) {
            ++m_successes;
            // Recorded right after the run, so that DeleteConvertedSource can tell if the target
            // was replaced later.
            written = platform::IdentityOf(target);
            // A source to be removed after the batch has its target checked here, on the worker.
            if (m_snapshot.options.DeleteOriginal() != 0)
                checkProblem = TargetCheckProblem(source, target);
        }
        Post((new JobEvent(WM_JOB_FILE_DONE, 0, kind, target, source, ok, written, reason))
                 ->ForRow(row)
                 ->Checked(checkProblem));
    }
}
