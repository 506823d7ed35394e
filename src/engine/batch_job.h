#pragma once

#include "engine/claimed_files.h"
#include "engine/output_options.h"
#include "platform/be_config.h"
#include "platform/output_file.h"

#include <QString>

#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

class JobEvent;
class QObject;

/// The two kinds of job, carried in the job messages.
enum JobKind : int { kJobWavToMp3 = 0, kJobMp3ToWav = 1 };

/// Everything a job reads, copied on the UI thread before the worker starts, so that drops,
/// selection changes and the options sheet can never disturb a running job.
struct JobSnapshot {
    struct Entry {
        int row;       // input-list row, for WM_JOB_FILE_START
        QString path;  // the source, as the user gave it
        /// When set, the folder the target goes to (created with its parents) instead of the
        /// options' choice: a tree kept below an output folder.
        QString targetFolder = {};
    };
    JobKind kind = kJobWavToMp3;
    std::vector<Entry> entries;  // started in this order
    QString playerFile;          // skipped: it is being played
    COutputOptions options;
    platform::BE_CONFIG config{};
    int workers = 1;  // files converted at once
    /// Files no target may take: the sources of a batch that runs both directions, so that
    /// Song.mp3 → Song.wav cannot replace the Song.wav it also converts, however either is
    /// reached. Such a target that exists is skipped while replacing is not allowed (it is most
    /// likely an earlier run's output), and given a free name when it is.
    ClaimedFiles reserved;
    std::FILE* diagnostics = stdout;  // where the decoder's diagnostic lines go; null drops them
};

/// A source whose run succeeded, and its target as the run left it.
struct ConvertedSource {
    QString source;
    QString target;
    std::optional<platform::FileIdentity> written;
    /// The target check the worker made (TargetCheckProblem: empty when it passed); nothing when
    /// it made none, and then deleting makes it.
    std::optional<QString> checkProblem;
};
/// Where a converted source goes: to the Trash, kept where there is none; or deleted for good,
/// which only an explicit request of the command line asks for.
enum class OriginalRemoval { ToTrash, Permanently };
/// What became of a converted source.
struct RemovalResult {
    bool gone = false;
    /// Why it stays, when it does: "no Trash on /media/x", or that its output did not check out.
    QString keptBecause;
    bool noTrash = false;  // it stays only because no Trash can take it
};
/// Moves a converted source to the user's Trash (or deletes it, when asked to), but only while
/// its target is still the file its run wrote and after the target passed its check
/// (TargetCheckProblem); logs why it keeps one.
RemovalResult DeleteConvertedSource(const ConvertedSource& converted,
                                    OriginalRemoval how = OriginalRemoval::ToTrash);
/// One line on the sources a batch kept instead of removing ("kept 1 original: no Trash on
/// /media/x"), the Trash-less ones told by place; empty when none was kept.
QString KeptOriginalsText(const std::vector<RemovalResult>& results);

/// The target of a source: the output folder (or the source's own folder) and the source's
/// base name with the kind's extension. Empty folder when the source's folder is unknown.
QString TargetFolder(const QString& source, const COutputOptions& options);
QString TargetName(const QString& source, JobKind kind);
/// target, or when an earlier file of the batch claimed it, the first free "name (n).ext" beside
/// it (logged), so that no file of a batch overwrites another's output.
QString FreeTarget(const QString& target, const ClaimedFiles& claimed);

/// Runs one job on worker threads, up to snapshot.workers files at once, each with its own
/// encoder or decoder, and reports to owner with posted JobEvents: WM_JOB_FILE_START,
/// WM_JOB_PROGRESS and WM_JOB_FILE_DONE per file, or WM_JOB_FILE_SKIPPED for a file it leaves
/// (the player's, a declined overwrite), in the order things happen and tagged with the file's
/// row; WM_JOB_COMPLETE last. Files are started in the snapshot's order and their targets
/// named in that order, so the outputs do not depend on the number of workers. askOverwrite is
/// called on a worker thread, one question at a time, and must return whether to replace.
class JobRunner {
public:
    using AskOverwrite = std::function<bool(const QString& target)>;

    JobRunner(QObject* owner, JobSnapshot snapshot, AskOverwrite askOverwrite);
    /// Stops the job at its next chunk and waits for the worker.
    ~JobRunner();
    JobRunner(const JobRunner&) = delete;
    JobRunner& operator=(const JobRunner&) = delete;

    /// Asks the run in progress to stop at its next chunk (its partial target is removed) and
    /// the job to take no further file.
    void Cancel() { m_cancel = true; }
    bool Cancelled() const { return m_cancel; }
    bool Finished() const { return m_finished; }
    /// Waits until the worker has ended.
    void Join();

private:
    /// The next file to convert and its target, planned in the snapshot's order; nullopt when
    /// none is left or the job was cancelled.
    struct Planned {
        const JobSnapshot::Entry* entry;
        QString target;
    };
    std::optional<Planned> NextFile();
    void Run();
    void Work();
    void Post(JobEvent* event) const;

    QObject* m_owner;
    JobSnapshot m_snapshot;
    AskOverwrite m_askOverwrite;
    std::atomic_bool m_cancel{false};
    std::atomic_bool m_finished{false};
    std::atomic_int m_successes{0};
    std::mutex m_planMutex;
    size_t m_next = 0;            // guarded by m_planMutex
    ClaimedFiles m_claimed;       // targets of this batch so far; guarded by m_planMutex
    std::mutex m_questionMutex;   // one overwrite question at a time
    std::thread m_worker;         // starts the workers, waits for them, posts the end
};
