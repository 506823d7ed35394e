#pragma once

#include "engine/output_options.h"
#include "platform/be_config.h"

#include <QString>

#include <atomic>
#include <functional>
#include <set>
#include <thread>
#include <vector>

class QObject;

/// The two kinds of job, carried in the job messages.
enum JobKind : int { kJobWavToMp3 = 0, kJobMp3ToWav = 1 };

/// Everything a job reads, copied on the UI thread before the worker starts, so that drops,
/// selection changes and the options sheet can never disturb a running job.
struct JobSnapshot {
    struct Entry {
        int row;       // input-list row, for WM_JOB_FILE_START
        QString path;  // the source, as the user gave it
    };
    JobKind kind = kJobWavToMp3;
    std::vector<Entry> entries;
    QString playerFile;  // skipped: it is being played
    COutputOptions options;
    platform::BE_CONFIG config{};
};

/// The target of a source: the output folder (or the source's own folder) and the source's
/// base name with the kind's extension. Empty folder when the source's folder is unknown.
QString TargetFolder(const QString& source, const COutputOptions& options);
QString TargetName(const QString& source, JobKind kind);
/// target, or when an earlier file of the batch claimed it, the first free "name (n).ext" beside
/// it (logged), so that no file of a batch overwrites another's output.
QString FreeTarget(const QString& target, const std::set<QString>& claimed);

/// Runs one job on its own worker thread and reports to owner with posted JobEvents:
/// WM_JOB_FILE_START, WM_JOB_PROGRESS, WM_JOB_FILE_DONE per file and WM_JOB_COMPLETE last.
/// askOverwrite is called on the worker thread and must return whether to replace the file.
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
    void Run();

    QObject* m_owner;
    JobSnapshot m_snapshot;
    AskOverwrite m_askOverwrite;
    std::atomic_bool m_cancel{false};
    std::atomic_bool m_finished{false};
    std::thread m_worker;
};
