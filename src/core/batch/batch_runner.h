#pragma once

#include "core/batch/batch_entry.h"
#include "core/io/claimed_files.h"
#include "core/base/conversion.h"
#include "core/tags/cue_sheet.h"
#include "core/settings/output_options.h"
#include "core/convert/run_notes.h"
#include "core/base/run_result.h"
#include "core/settings/encoder_settings.h"
#include "core/audio/pcm_source.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class Transcoder;
class PlanItems;

/// Everything a batch's workers read, copied before they start, so that drops, selection changes
/// and the options sheet can never disturb a running batch.
struct BatchPlan {
    struct Item {
        EntryId id = 0;
        QString source;
        Conversion conversion = Conversion::ToMp3;
        /// When set, the folder the target goes to (created with its parents) instead of the
        /// options' choice: a tree kept below an output folder.
        QString targetFolder = {};
        /// The output folder that tree lies below, where a naming pattern alone decides the
        /// path; empty when the options' folder is that folder.
        QString outputFolder = {};
        /// When set, the source is an album image and only this track of it is converted,
        /// named and tagged from its sheet.
        std::shared_ptr<const CueTrack> track = {};
    };
    std::vector<Item> items;  // started in this order
    /// The items made as their runs take them, instead of items: a batch of many files holds
    /// its list compactly rather than an Item (and a list entry) for every file at once.
    std::shared_ptr<const PlanItems> listed = {};
    QString playerFile;       // skipped: it is being played
    OutputSettings options;
    EncoderSettings encoder;
    int workers = 1;  // files converted at once
    /// Files no target may take: the sources of a batch that runs both directions, so that
    /// Song.mp3 → Song.wav cannot replace the Song.wav it also converts, however either is
    /// reached. Such a target that exists is skipped while replacing is not allowed (it is most
    /// likely an earlier run's output), and given a free name when it is.
    ClaimedFiles reserved;
    std::FILE* diagnostics = stdout;  // where the decoder's diagnostic lines go; null drops them
    /// One file's run on a worker, with the worker's transcoder set up for it. Empty: the
    /// conversion itself (transcoder.Convert). A caller hands its own to steer a batch, as its
    /// tests do: a run that waits for their word instead of a file long enough to be waited for.
    using FileRun = std::function<RunResult(Transcoder& transcoder, const Item& item, const QString& target)>;
    FileRun run = {};
};

/// The items of a plan by their place in it, read by the batch's workers at once (const, and
/// never changed once the batch starts).
class PlanItems {
public:
    virtual ~PlanItems() = default;
    virtual size_t Count() const = 0;
    virtual BatchPlan::Item At(size_t index) const = 0;
    /// How the item is named in messages: its source, or a track's "SHEET (track N)".
    virtual QString ListedAs(size_t index) const { return At(index).source; }
    /// Whether two of the items may want a target named name without a naming pattern: their
    /// names share its stem (TargetStem), in any case; always, where a track of an album image
    /// (named by its sheet) is among them. The batch claims the other targets not.
    virtual bool NameShared(const QString& name) const
    {
        (void)name;
        return true;
    }
};

/// The answer to whether an existing target is replaced; the "all" answers hold for the rest of
/// the batch.
enum class OverwriteAnswer { Yes, No, YesToAll, NoToAll };

/// A batch's question to the user: may the existing target of an entry be replaced?
struct OverwriteRequest {
    EntryId entry = 0;
    QString target;
};

/// The way back for one OverwriteRequest's answer: from any thread, now or later, copied freely;
/// the first answer counts. Once the batch is cancelled the worker no longer waits for it, and an
/// answer changes nothing.
class OverwriteReply {
public:
    void Answer(OverwriteAnswer answer) const;

private:
    friend class BatchRunner;
    struct Question;
    explicit OverwriteReply(std::shared_ptr<Question> question) : m_question(std::move(question)) {}
    std::shared_ptr<Question> m_question;
};

/// Why a batch left a file.
enum class SkipReason {
    BeingPlayed,   // the player has it
    TargetExists,  // its target exists and is not to be replaced (declined, or not allowed)
    TargetIsSource,  // its target is another source of the batch, which no target replaces
};

/// How one file's run ended.
struct RunOutcome {
    EntryId id = 0;
    QString target;
    RunResult result = RunResult::Done();
    std::optional<platform::FileIdentity> written;  // the target as the run left it, on success
    /// The check of the target that its source's removal waits for (CheckTarget); nothing when
    /// none was made.
    std::optional<Result<void>> targetCheck;
    /// What the user is told besides: the run's changes to the audio, a naming field without a value.
    RunNotes notes = {};
    /// The source as the run found it before reading it; removed after the batch only while it
    /// is still that file, of that size and time.
    std::optional<platform::FileIdentity> sourceRead = std::nullopt;
    /// Why the source ends before it says it does (CutShortDetail); empty when it is whole.
    QString cutShort = {};
};

/// What a batch's threads tell, each call on a worker (or on the thread that puts outputs in
/// place), in the order things happen for a file. The receiver moves what it is told to its own
/// thread.
class BatchReports {
public:
    virtual ~BatchReports() = default;
    virtual void Started(EntryId id) = 0;
    virtual void Progressed(EntryId id, int percent) = 0;
    virtual void Ended(RunOutcome outcome) = 0;
    virtual void Skipped(EntryId id, QString target, SkipReason why) = 0;
    /// An existing target may be replaced: the asking worker waits until reply is answered or
    /// the batch is cancelled, while the other workers go on. One question at a time, and none
    /// after an answer for all.
    virtual void OverwriteAsked(OverwriteRequest request, OverwriteReply reply) = 0;
    /// Last: every worker is through.
    virtual void Finished() = 0;
};

struct HeldOutput;
/// Runs one batch on worker threads, up to plan.workers files at once, each with its own
/// encoder or decoder. Files are started in the plan's order and their targets named in that
/// order, so the outputs do not depend on the number of workers. Whether an existing target is
/// replaced is asked through the reports.
class AlbumGains;

class BatchRunner {
public:
    BatchRunner(BatchReports& reports, BatchPlan plan);
    /// Stops the batch at its next chunk and waits for the workers.
    ~BatchRunner();
    BatchRunner(const BatchRunner&) = delete;
    BatchRunner& operator=(const BatchRunner&) = delete;

    /// Asks the run in progress to stop at its next chunk (its partial target is removed) and
    /// the batch to take no further file; an open question is no longer waited for.
    void Cancel();
    bool Cancelled() const { return m_cancel; }
    /// Whether every worker is through and Finished was told.
    bool Finished() const { return m_finished; }
    /// Waits until the workers have ended.
    void Join();

private:
    struct Planned {
        size_t index;  // in the plan
        BatchPlan::Item item;
        QString target;
        bool ownFolder;  // the target's folder is the source's alone (a kept tree, a pattern's folders)
        RunNotes notes;  // from naming the target
        size_t left = 0;  // files of the plan after this one
        bool waits = false;  // held for its album's gain: decided in plan order, not by timing
    };
    /// Where no thread can be started for the batch (the system's limit): every file fails
    /// saying why, and the batch ends.
    void FailEvery(const QString& why);
    /// The item at index will not be converted: the outputs its album held are put in place as they are.
    void Left(size_t index);
    /// Puts held outputs in place (a failure to is that file's failure) and tells their end.
    void PutInPlace(std::vector<HeldOutput> held);
    /// Hands a complete output to the thread that puts outputs in place (SyncOutputs), waiting
    /// while it has kMostUnsynced to do.
    void HandOver(HeldOutput output);
    /// The thread that puts the workers' outputs in place: whatever has gathered is synced, one
    /// file after another, and only then each renamed, so that the files share the disk's
    /// journal commit and cache flush and none is under its target's name before its data is on
    /// the disk; while it syncs, the next ones gather. Ends once the workers have and it has
    /// nothing left.
    void SyncOutputs();
    /// Tells the end of the run of the plan's item at index, with the check its source's removal
    /// waits for; once its output is in place.
    void Ended(size_t index, RunOutcome outcome, const std::optional<platform::PlayingTime>& decodedTime);
    /// A run whose output waits for its album, with what is told once it is in place.
    struct Held {
        RunOutcome outcome;
        std::optional<platform::PlayingTime> decodedTime;
    };
    /// The next file to convert and its target, planned in the plan's order; nullopt when none
    /// is left or the batch was cancelled.
    std::optional<Planned> NextFile();
    /// Asks through the reports and waits for the answer; nothing when the batch was cancelled.
    std::optional<OverwriteAnswer> Ask(OverwriteRequest request);
    void Run();
    void Work();

    BatchReports& m_reports;
    BatchPlan m_plan;
    std::shared_ptr<const PlanItems> m_items;  // the plan's items, whichever way it holds them
    std::atomic_bool m_cancel{false};
    std::atomic_bool m_finished{false};
    std::mutex m_planMutex;
    size_t m_next = 0;            // guarded by m_planMutex
    std::mutex m_heldMutex;
    std::map<size_t, Held> m_held;  // by plan index, while its output waits; guarded by m_heldMutex
    ClaimedFiles m_claimed;       // targets of this batch so far (beside m_plan.reserved); guarded by m_planMutex
    std::mutex m_questionMutex;   // one overwrite question at a time
    std::mutex m_coverMutex;      // one folder cover copied at a time
    std::optional<bool> m_replaceAll;  // an answer for all; guarded by m_questionMutex
    std::mutex m_openMutex;
    std::shared_ptr<OverwriteReply::Question> m_open;  // the question waited for; guarded by m_openMutex
    std::unique_ptr<AlbumGains> m_albumGains;  // while ReplayGain tags are written
    bool m_together = false;      // outputs go to SyncOutputs; set before the workers start
    std::mutex m_syncMutex;
    std::condition_variable m_syncChanged;
    std::vector<HeldOutput> m_unsynced;  // for SyncOutputs; guarded by m_syncMutex
    bool m_workersDone = false;          // guarded by m_syncMutex
    std::thread m_worker;         // starts the workers, waits for them, tells the end
};
