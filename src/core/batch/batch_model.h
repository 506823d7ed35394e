#pragma once

#include "core/batch/batch_entry.h"
#include "core/batch/batch_progress.h"
#include "core/batch/batch_runner.h"
#include "core/convert/original_removal.h"

#include <QObject>
#include <QHash>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

/// How a batch's files ended so far.
struct BatchCounts {
    int converted = 0;
    int failed = 0;
    int skipped = 0;
};

/// A run of a batch that failed, and why.
struct FailedRun {
    QString source;
    QString reason;
};

/// Who asks the user what a running batch wants to know, on the model's thread: the window with a
/// box, the command line by its options. The answer may come later, through
/// BatchModel::AnswerOverwrite.
class BatchQuestions {
public:
    virtual ~BatchQuestions() = default;
    virtual void AskOverwrite(const OverwriteRequest& request) = 0;
    /// The question asked last needs no answer any more: its batch was cancelled.
    virtual void OverwriteWithdrawn() = 0;
};

/// The files of a list and the batch that converts them: the one model the window's input list
/// and `wendrake-cli convert` both drive. It is no item model: a list that shows its entries
/// (the window's InputListModel) follows the signals below. Entries keep a stable id whatever happens around them.
/// A batch runs on worker threads that read only their plan; what they tell reaches this
/// object's thread as queued calls, where entries, progress and counts change and the signals
/// go out. One thread only (the one it lives on).
class BatchModel : public QObject, private BatchReports {
    Q_OBJECT
public:
    explicit BatchModel(QObject* parent = nullptr);
    /// A batch still running is stopped at its next chunk and waited for.
    ~BatchModel() override;

    // The entries.
    /// Lists a source (found in root when a folder was added); its id, or 0 when it is listed
    /// already.
    EntryId Add(const QString& source, const QString& root = {});
    /// Lists a track of an album image as listedAs (TrackListedAs); its id, or 0 when it is
    /// listed already. A batch converts only that part of the image.
    EntryId AddTrack(const QString& listedAs, std::shared_ptr<const CueTrack> track, const QString& root = {});
    /// Removes entries; those of the running batch stay. Returns how many went.
    int Remove(const std::vector<EntryId>& ids);
    int Count() const { return int(m_entries.size()); }
    /// 0 when the source is not listed.
    EntryId Find(const QString& source) const;
    /// Null when no entry has the id.
    const BatchEntry* Entry(EntryId id) const;
    /// How the entry, or the file of a listed batch (BatchPlan::listed), is named in messages;
    /// empty when neither has the id.
    QString SourceOf(EntryId id) const;
    /// -1 when no entry has the id.
    int Row(EntryId id) const;
    /// 0 when out of range.
    EntryId IdAt(int row) const;
    /// The folder a batch writes the entry's target to when it was found in a folder and the
    /// options send targets to an output folder (its tree kept there); empty when the options
    /// decide.
    QString KeptTreeTarget(EntryId id, const OutputSettings& options) const;

    // The batch.
    /// Asked, one question at a time, when a target exists and may be replaced; "to all"
    /// answers it for the rest of the batch. Not owned. Without one, existing targets are kept.
    void SetQuestions(BatchQuestions* questions) { m_questions = questions; }
    /// The answer to the open question about the entry's target; ignored for any other entry,
    /// and once the question was withdrawn.
    void AnswerOverwrite(EntryId entry, OverwriteAnswer answer);
    /// The clock the time left is reckoned by: seconds from any fixed point, rising (the
    /// steady clock unless told). Tests hand their own, to tell the time instead of waiting.
    using Clock = std::function<double()>;
    void SetClock(Clock clock);
    /// Starts converting the plan's items (their sources are taken from the entries; an id not
    /// listed is left out); false when a batch runs already or nothing is left to convert. A plan
    /// of listed items (BatchPlan::listed) has no entries here: its files are told by id in the
    /// signals, the item at index i having the id i + 1, and none of it is held once told.
    bool Start(BatchPlan plan);
    /// Stops the batch at its next chunk; BatchFinished follows, and the entries it did not
    /// convert show Stopped.
    void Cancel();
    bool Running() const { return m_runner != nullptr; }
    /// Whether the running batch was cancelled.
    bool Cancelled() const { return m_cancelled; }
    /// Whether the running batch's workers are through though BatchFinished is still to come
    /// (for tests that act in between).
    bool WorkersFinished() const { return m_runner && m_runner->Finished(); }
    /// The last batch's progress (that of the running one while it runs); null before any.
    const BatchProgress* Progress() const { return m_progress.get(); }
    /// Seconds left in the running batch, once it can tell.
    std::optional<int64_t> SecondsLeft() const;
    /// The last batch's counts so far.
    const BatchCounts& Counts() const { return m_counts; }
    /// The last batch's failed runs, in the order they ended.
    const std::vector<FailedRun>& Failures() const { return m_failures; }
    /// The last batch's successful runs; none kept when told not to keep them.
    const std::vector<ConvertedSource>& ConvertedSources() const { return m_converted; }
    /// Whether the next batches keep a record of each successful run for RemoveConvertedSources,
    /// and each ended entry its target, notes and written identity (they do unless told): a run
    /// that removes no originals and shows no list need not hold them for every file; the
    /// signals tell them all the same.
    void SetKeepConverted(bool keep) { m_keepConverted = keep; }
    /// After a batch: moves the sources its runs converted to the Trash (or deletes them, when
    /// asked to), each only while its target is the file its run wrote and checks out, and
    /// removes their entries. An album image goes only once every track of its sheet was
    /// converted. One result per converted source (per image for tracks), in order.
    std::vector<RemovalResult> RemoveConvertedSources(OriginalRemoval how = OriginalRemoval::ToTrash);

Q_SIGNALS:
    /// An entry is about to be listed at row, and has been (with its id).
    void EntryAdding(int row);
    void EntryAdded(EntryId id);
    /// The entry at row is about to go, and has gone.
    void EntryRemoving(int row);
    void EntryRemoved(EntryId id);
    /// What an entry says of itself changed: its status, percent, reason, target or notes.
    void EntryChanged(EntryId id);
    void EntryStarted(EntryId id);
    /// Something the run of an entry wants said besides how it ended (before EntryConverted or
    /// EntryFailed): a change to the audio, a naming field without a value.
    void EntryNoted(EntryId id, const RunNote& note);
    void EntryConverted(EntryId id, const QString& target);
    void EntryFailed(EntryId id, const QString& reason);
    void EntrySkipped(EntryId id, const QString& target, SkipReason why);
    /// The whole batch's progress moved (a percent, a file done).
    void BatchProgressed();
    /// The batch ended: every worker is through. Counts, ConvertedSources and Cancelled tell how.
    void BatchFinished();

private:
    // BatchReports, called on worker threads: each moves to this object's thread.
    void Started(EntryId id) override;
    void Progressed(EntryId id, int percent) override;
    void Ended(RunOutcome outcome) override;
    void Skipped(EntryId id, QString target, SkipReason why) override;
    void OverwriteAsked(OverwriteRequest request, OverwriteReply reply) override;
    void Finished() override;

    void OnStarted(EntryId id);
    void OnProgressed(EntryId id, int percent);
    void OnEnded(const RunOutcome& outcome);
    void OnSkipped(EntryId id, const QString& target, SkipReason why);
    void OnOverwriteAsked(const OverwriteRequest& request, const OverwriteReply& reply);
    /// Drops the open question, telling the questions it needs no answer.
    void WithdrawQuestion();
    void OnFinished();

    BatchEntry* Find(EntryId id);
    void Changed(EntryId id);
    /// The file's index in the running (or last) batch; -1 when none.
    int BatchIndex(EntryId id) const;
    /// A file of the batch counts whole in its progress.
    void Done(EntryId id);

    // A deque: a list of a million entries grows without moving those it holds, so adding one
    // never stalls the window for a copy of them all, nor holds them twice meanwhile.
    std::deque<BatchEntry> m_entries;
    QHash<QString, EntryId> m_sources;  // source → id
    EntryId m_lastId = 0;

    BatchQuestions* m_questions = nullptr;
    struct OpenQuestion {
        EntryId entry;
        OverwriteReply reply;
    };
    std::optional<OpenQuestion> m_openQuestion;
    std::unique_ptr<BatchRunner> m_runner;
    std::unique_ptr<BatchProgress> m_progress;
    QHash<EntryId, int> m_batchIndex;  // id → index in m_progress
    std::shared_ptr<const PlanItems> m_listed;  // the last batch's items when listed apart
    Clock m_clock;
    double m_startedAt = 0;  // by m_clock, when the running batch started
    BatchCounts m_counts;
    std::vector<ConvertedSource> m_converted;
    bool m_keepConverted = true;
    std::vector<FailedRun> m_failures;
    bool m_cancelled = false;
};
