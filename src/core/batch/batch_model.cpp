/*
 * Keeps the list of files to convert and runs batches over it. Start resets the entries a plan
 * names, sets up the progress and hands the plan to a BatchRunner, whose workers report through
 * Started, Progressed, Ended, Skipped, OverwriteAsked and Finished. Those only post a queued call
 * to the matching On... handler, so entries, counts and progress change on this object's thread
 * and need no lock while callers stay on it too. A plan may instead carry a listed batch, whose
 * files need no entry here and are known by their place. OnFinished joins the runner and settles
 * what was not reached.
 */
#include "core/batch/batch_model.h"

#include "core/batch/source_search.h"

#include <QFileInfo>
#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <map>
#include <utility>

BatchModel::BatchModel(QObject* parent)
    : QObject(parent),
      m_clock([] {
          // A steady clock in seconds, so that a change of the system time does not disturb the
          // time left.
          return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
      })
{
}

BatchModel::~BatchModel()
{
    // Before the object goes: the workers may still tell it something until they are joined.
    m_runner.reset();
}

EntryId BatchModel::Add(const QString& source, const QString& root)
{
    return AddTrack(source, nullptr, root);
}

EntryId BatchModel::AddTrack(const QString& source, std::shared_ptr<const CueTrack> track, const QString& root)
{
    // A source is listed once; a second add returns 0, which is no entry's id, and emits nothing.
    if (m_sources.contains(source))
        return 0;
    const int row = Count();
    // Emitted while the list still has its old length, with the row the entry will get; EntryAdded
    // follows once it can be looked up.
    Q_EMIT EntryAdding(row);
    BatchEntry entry;
    // Ids must keep growing along the list, since Row searches it by halving.
    entry.id = ++m_lastId;
    entry.source = source;
    entry.root = root;
    entry.track = std::move(track);
    m_entries.push_back(std::move(entry));
    m_sources.insert(source, m_lastId);
    Q_EMIT EntryAdded(m_lastId);
    return m_lastId;
}

int BatchModel::Remove(const std::vector<EntryId>& ids)
{
    // From the bottom up, so that the rows still to go keep their numbers.
    std::vector<int> rows;
    for (const EntryId id : ids) {
        const int row = Row(id);
        // An entry of the running batch stays, even if its own run is over, because reports and
        // OnFinished still look it up by id.
        if (row < 0 || (Running() && m_batchIndex.contains(id)))
            continue;
        rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end(), std::greater<>());
    // An id given twice would otherwise erase its row and then whichever entry moved up into it.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (const int row : rows) {
        Q_EMIT EntryRemoving(row);
        const BatchEntry& entry = m_entries[size_t(row)];
        // Copied out because the reference to the entry is no good after the erase, and
        // EntryRemoved needs the id.
        const EntryId id = entry.id;
        m_sources.remove(entry.source);
        m_entries.erase(m_entries.begin() + row);
        Q_EMIT EntryRemoved(id);
    }
    return int(rows.size());
}

EntryId BatchModel::Find(const QString& source) const
{
    return m_sources.value(source, 0);
}

const BatchEntry* BatchModel::Entry(EntryId id) const
{
    const int row = Row(id);
    // The pointer leads into m_entries, so do not hold it across an add or a removal.
    return row < 0 || row >= Count() || m_entries[size_t(row)].id != id ? nullptr : &m_entries[size_t(row)];
}

QString BatchModel::SourceOf(EntryId id) const
{
    if (const BatchEntry* entry = Entry(id))
        return entry->source;
    // A file of a listed batch may have no entry; its name then comes from the plan.
    const int index = m_listed ? BatchIndex(id) : -1;
    return index < 0 ? QString() : m_listed->ListedAs(size_t(index));
}

int BatchModel::BatchIndex(EntryId id) const
{
    if (!m_listed)
        return m_batchIndex.value(id, -1);
    // The ids of a listed batch are places counted from 1: id 1 is index 0, and id 0 gives -1.
    return id >= 1 && id <= m_listed->Count() ? int(id - 1) : -1;
}

BatchEntry* BatchModel::Find(EntryId id)
{
    return const_cast<BatchEntry*>(std::as_const(*this).Entry(id));
}

int BatchModel::Row(EntryId id) const
{
    // Entries keep the order they were added in and ids only grow, so the row is found by
    // halving: no index to keep, and removing rows from a long list renumbers nothing.
    const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), id,
                                     [](const BatchEntry& entry, EntryId wanted) { return entry.id < wanted; });
    return at != m_entries.end() && at->id == id ? int(at - m_entries.begin()) : -1;
}

EntryId BatchModel::IdAt(int row) const
{
    return row >= 0 && row < Count() ? m_entries[size_t(row)].id : 0;
}

QString BatchModel::KeptTreeTarget(EntryId id, const OutputSettings& options) const
{
    const BatchEntry* entry = Entry(id);
    // Empty unless the entry came with a folder and the output goes to a folder, the only case
    // with a tree to keep.
    if (!entry || entry->root.isEmpty() || options.OutputOpt() != kOutputToFolder)
        return {};
    return KeptTreeFolder(entry->root, entry->source, options.OutputPath());
}

void BatchModel::Changed(EntryId id)
{
    if (Row(id) >= 0)
        Q_EMIT EntryChanged(id);
}

bool BatchModel::Start(BatchPlan plan)
{
    if (Running())
        return false;
    // Entries may have been removed since the plan was made. The loop below dereferences Find for
    // each item, so those without a row must go first.
    std::erase_if(plan.items, [this](const BatchPlan::Item& item) { return Row(item.id) < 0; });
    if (plan.listed ? plan.listed->Count() == 0 : plan.items.empty())
        return false;
    m_listed = plan.listed;
    m_batchIndex.clear();
    m_converted.clear();
    m_failures.clear();
    m_counts = {};
    m_cancelled = false;
    std::vector<int64_t> sizes;
    for (BatchPlan::Item& item : plan.items) {
        BatchEntry& entry = *Find(item.id);
        // A track's entry names its sheet and number; the item reads its image.
        if (entry.track) {
            // The entry's source is only a label such as "SHEET (track N)", which is no path to
            // open or to take a size from.
            item.track = entry.track;
            item.source = entry.track->file;
        } else if (!item.track) {
            // An item that brings its own track keeps the source the plan gave it.
            item.source = entry.source;
        }
        entry.status = EntryStatus::Queued;
        entry.percent = -1;
        entry.reason.clear();
        entry.target.clear();
        entry.notes.clear();
        entry.keptBecause.clear();
        entry.written.reset();
        Changed(item.id);
        // The index is the item's place in sizes, by which BatchProgress is told of it later.
        m_batchIndex.insert(item.id, int(sizes.size()));
        sizes.push_back(QFileInfo(item.source).size());
    }
    if (m_listed) {
        sizes.reserve(m_listed->Count());
        for (size_t i = 0; i < m_listed->Count(); ++i)
            sizes.push_back(QFileInfo(m_listed->At(i).source).size());
    }
    m_progress = std::make_unique<BatchProgress>(std::move(sizes));
    m_startedAt = m_clock();
    BatchReports& reports = *this;
    // Created after the progress and the start time are set. A worker may report at once, but its
    // queued call is handled only after control returns to the event loop.
    m_runner = std::make_unique<BatchRunner>(reports, std::move(plan));
    Q_EMIT BatchProgressed();
    return true;
}

void BatchModel::Cancel()
{
    if (!Running() || m_cancelled)
        return;
    // Also makes OnOverwriteAsked drop a question that was posted before the cancel but arrives
    // after it.
    m_cancelled = true;
    m_runner->Cancel();  // every run stops at its next chunk; BatchFinished follows
    WithdrawQuestion();
}

void BatchModel::AnswerOverwrite(EntryId entry, OverwriteAnswer answer)
{
    // An answer for another entry, or one that comes after the question was withdrawn, is ignored.
    if (!m_openQuestion || m_openQuestion->entry != entry)
        return;
    const OverwriteReply reply = std::move(m_openQuestion->reply);
    // Cleared before the reply is given, so that nothing the answer sets off finds the old
    // question still open.
    m_openQuestion.reset();
    reply.Answer(answer);
}

void BatchModel::WithdrawQuestion()
{
    if (!m_openQuestion)
        return;
    // The reply is dropped without an answer; the asker is told so that it can take its question
    // back.
    m_openQuestion.reset();
    if (m_questions)
        m_questions->OverwriteWithdrawn();
}

std::optional<int64_t> BatchModel::SecondsLeft() const
{
    if (!Running() || !m_progress)
        return std::nullopt;
    return m_progress->SecondsLeft(m_clock() - m_startedAt);
}

void BatchModel::SetClock(Clock clock)
{
    // Set it between batches: m_startedAt was read from the clock in use at Start, and SecondsLeft
    // subtracts it from the new one's time.
    m_clock = std::move(clock);
}

std::vector<RemovalResult> BatchModel::RemoveConvertedSources(OriginalRemoval how)
{
    // The tracks of one album image go or stay together, with one result for the image.
    std::map<QString, std::vector<const ConvertedSource*>> images;
    // The map points into m_converted, which must not change until the loop below is through.
    for (const ConvertedSource& converted : m_converted)
        if (converted.track)
            images[converted.source].push_back(&converted);
    std::vector<RemovalResult> results;
    std::vector<EntryId> gone;
    // Entries whose source went are only collected here; the others get the reason their source
    // stayed.
    auto settle = [&](EntryId id, const RemovalResult& result) {
        if (result.gone && id) {
            gone.push_back(id);
        } else if (BatchEntry* entry = Find(id)) {
            entry->keptBecause = result.keptBecause;
            Changed(id);
        }
    };
    for (const ConvertedSource& converted : m_converted) {
        if (!converted.track) {
            results.push_back(DeleteConvertedSource(converted, how));
            settle(Find(converted.source), results.back());
            continue;
        }
        const auto image = images.find(converted.source);
        if (image == images.end())
            continue;  // settled with the image's first track
        // With three tracks of one image, the first deletes it, adds one result and settles all
        // three entries; the other two then no longer find the image in the map.
        results.push_back(DeleteConvertedImage(image->second, how));
        for (const ConvertedSource* track : image->second)
            settle(track->entry, results.back());
        images.erase(image);
    }
    // Remove passes over entries of a running batch, so they leave the list only when this is
    // called after the batch has ended.
    Remove(gone);
    return results;
}

// What the workers tell: moved to this object's thread in the order told.

void BatchModel::Started(EntryId id)
{
    // With this object as the context, Qt drops calls still pending when it is destroyed, so no
    // handler runs on a dead model.
    QMetaObject::invokeMethod(this, [this, id] { OnStarted(id); }, Qt::QueuedConnection);
}

void BatchModel::Progressed(EntryId id, int percent)
{
    QMetaObject::invokeMethod(this, [this, id, percent] { OnProgressed(id, percent); }, Qt::QueuedConnection);
}

void BatchModel::Ended(RunOutcome outcome)
{
    // The lambda owns the outcome, since the worker's call returns long before the handler runs.
    QMetaObject::invokeMethod(this, [this, outcome = std::move(outcome)] { OnEnded(outcome); },
                              Qt::QueuedConnection);
}

void BatchModel::Skipped(EntryId id, QString target, SkipReason why)
{
    QMetaObject::invokeMethod(this, [this, id, target = std::move(target), why] { OnSkipped(id, target, why); },
                              Qt::QueuedConnection);
}

void BatchModel::OverwriteAsked(OverwriteRequest request, OverwriteReply reply)
{
    QMetaObject::invokeMethod(
        this, [this, request = std::move(request), reply = std::move(reply)] { OnOverwriteAsked(request, reply); },
        Qt::QueuedConnection);
}

void BatchModel::Finished()
{
    QMetaObject::invokeMethod(this, [this] { OnFinished(); }, Qt::QueuedConnection);
}

void BatchModel::OnOverwriteAsked(const OverwriteRequest& request, const OverwriteReply& reply)
{
    if (m_cancelled)
        return;  // the worker waits no longer
    if (!m_questions) {
        // With nobody to ask, the worker still needs a reply, and no file is overwritten unasked.
        reply.Answer(OverwriteAnswer::NoToAll);
        return;
    }
    // Stored before asking, so that an answer given from within AskOverwrite already finds the
    // open question.
    m_openQuestion = OpenQuestion{request.entry, reply};
    m_questions->AskOverwrite(request);
}

void BatchModel::OnStarted(EntryId id)
{
    if (BatchEntry* entry = Find(id)) {
        entry->status = EntryStatus::Converting;
        entry->percent = 0;
        Changed(id);
    }
    // Emitted without an entry too, as a listed batch's files may have none.
    Q_EMIT EntryStarted(id);
}

void BatchModel::OnProgressed(EntryId id, int percent)
{
    if (percent < 0 || percent > 100)
        return;
    BatchEntry* entry = Find(id);
    // Only a converting entry carries a percentage; a finished one keeps its -1.
    if (entry && entry->status == EntryStatus::Converting) {
        entry->percent = percent;
        Changed(id);
    } else if (!m_listed) {
        return;  // a late report of a file already done (the progress keeps none of a listed batch's)
    }
    if (m_progress)
        m_progress->SetPercent(BatchIndex(id), percent);
    Q_EMIT BatchProgressed();
}

void BatchModel::Done(EntryId id)
{
    // Failed and skipped files count as done as well, or the progress would never reach its end.
    if (m_progress)
        m_progress->SetDone(BatchIndex(id));
    Q_EMIT BatchProgressed();
}

void BatchModel::OnEnded(const RunOutcome& outcome)
{
    BatchEntry* entry = Find(outcome.id);
    // Source and track are copied before any signal, and entry is not used after Changed, because
    // a slot may add to the list and move its entries.
    const QString source = SourceOf(outcome.id);
    // A listed batch's file has no entry: its item says what it read.
    const int listedIndex = entry || !m_listed ? -1 : BatchIndex(outcome.id);
    const std::shared_ptr<const CueTrack> track =
        entry ? entry->track : listedIndex >= 0 ? m_listed->At(size_t(listedIndex)).track : nullptr;
    if (entry) {
        entry->percent = -1;
        entry->status = outcome.result ? EntryStatus::Converted : EntryStatus::Failed;
        entry->reason = outcome.result.Reason();
        // Told in the signals below either way; kept for the list only where records are.
        if (m_keepConverted) {
            entry->target = outcome.target;
            entry->written = outcome.written;
            entry->notes = outcome.notes;
        }
        Changed(outcome.id);
    }
    if (outcome.result) {
        ++m_counts.converted;
        // For a track the image's path is recorded, so that RemoveConvertedSources can group the
        // tracks of one image by it.
        if (m_keepConverted)
            m_converted.push_back({track                ? track->file
                                   : listedIndex >= 0 ? m_listed->At(size_t(listedIndex)).source
                                                      : source,
                                   outcome.target, outcome.written, outcome.targetCheck, outcome.sourceRead,
                                   outcome.cutShort, track, outcome.id});
    } else {
        ++m_counts.failed;
        m_failures.push_back({source, outcome.result.Reason()});
    }
    Done(outcome.id);
    // Notes go out before the final signal, when counts, failures and progress already include
    // this file.
    for (const RunNote& note : outcome.notes)
        Q_EMIT EntryNoted(outcome.id, note);
    if (outcome.result)
        Q_EMIT EntryConverted(outcome.id, outcome.target);
    else
        Q_EMIT EntryFailed(outcome.id, outcome.result.Reason());
}

void BatchModel::OnSkipped(EntryId id, const QString& target, SkipReason why)
{
    if (BatchEntry* entry = Find(id)) {
        // Any reason other than the two named below reads as "exists".
        entry->status = EntryStatus::Skipped;
        entry->percent = -1;
        entry->target = target;
        entry->reason = why == SkipReason::BeingPlayed    ? QStringLiteral("it is being played")
                        : why == SkipReason::TargetIsSource ? QStringLiteral("%1 is another file of this batch").arg(target)
                                                            : QStringLiteral("%1 exists").arg(target);
        Changed(id);
    }
    ++m_counts.skipped;
    Done(id);
    Q_EMIT EntrySkipped(id, target, why);
}

void BatchModel::OnFinished()
{
    if (m_runner)
        m_runner->Join();  // it has told its last and is ending
    m_runner.reset();
    // What the batch did not reach stays unconverted, and says so.
    for (auto it = m_batchIndex.cbegin(); it != m_batchIndex.cend(); ++it) {
        BatchEntry* entry = Find(it.key());
        // A run that was cut off may still stand at Converting, so both states become Stopped;
        // entries that already ended keep their result.
        if (entry && (entry->status == EntryStatus::Queued || entry->status == EntryStatus::Converting)) {
            entry->status = EntryStatus::Stopped;
            entry->percent = -1;
            entry->reason = QStringLiteral("the conversion was cancelled");
            Changed(entry->id);
        }
    }
    if (m_progress)
        m_progress->SetAllDone();
    // Comes last, so that slots find the runner gone and every entry of the batch settled.
    Q_EMIT BatchFinished();
}
