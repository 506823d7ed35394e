#include "core/batch/batch_runner.h"

#include "core/batch/album_gain.h"
#include "core/convert/cut_source.h"
#include "core/tags/folder_cover.h"
#include "core/io/log.h"
#include "core/tags/tag_mapping.h"
#include "core/convert/target_check.h"
#include "core/batch/targets.h"
#include "core/convert/transcoder.h"
#include "core/io/output_file.h"

#include <QDir>
#include <QThread>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <set>
#include <system_error>
#include <thread>

namespace {

// The outputs whose loudness their run measures, and so can share an album gain: every encoded
// format but WAV.
bool Measured(Conversion conversion)
{
    return conversion != Conversion::ToWav;
}

// Encoded outputs are synced and put in place by a thread of their own, a few at a time: the
// sync of a file of a few kilobytes costs a journal commit and a flush of the disk's cache, a
// millisecond or more, far more than encoding half a second of audio; one after another, the
// first serves the rest, and the workers encode meanwhile. Each output waiting holds a slot of
// the temporary files' table (256, AlbumGains::kMostWaiting of them kept for albums): at most
// kMostUnsynced wait while as many are synced.
constexpr size_t kMostUnsynced = 16;

// Sources smaller than this (six seconds of CD audio, about ten of FLAC) have their output measured
// after it is written, on their worker: starting a thread to measure it alongside costs more.
constexpr int64_t kLeastBytesAlongside = 1 << 20;

// Twenty reports a second are as smooth as a progress bar needs.
constexpr std::chrono::milliseconds kProgressInterval{50};

// A plan that lists its items whole.
class ItemList : public PlanItems {
public:
    explicit ItemList(std::vector<BatchPlan::Item> items) : m_items(std::move(items)) {}
    size_t Count() const override { return m_items.size(); }
    BatchPlan::Item At(size_t index) const override { return m_items[index]; }

private:
    std::vector<BatchPlan::Item> m_items;
};

}  // namespace

struct OverwriteReply::Question {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<OverwriteAnswer> answer;  // guarded by mutex
    bool withdrawn = false;                 // guarded by mutex

    void Withdraw()
    {
        {
            std::lock_guard lock(mutex);
            withdrawn = true;
        }
        changed.notify_all();
    }
    /// The answer, or nothing once withdrawn.
    std::optional<OverwriteAnswer> Wait()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return answer || withdrawn; });
        return withdrawn ? std::nullopt : answer;
    }
};

void OverwriteReply::Answer(OverwriteAnswer answer) const
{
    if (!m_question)
        return;
    {
        std::lock_guard lock(m_question->mutex);
        if (m_question->answer || m_question->withdrawn)
            return;
        m_question->answer = answer;
    }
    m_question->changed.notify_all();
}

BatchRunner::BatchRunner(BatchReports& reports, BatchPlan plan)
    : m_reports(reports),
      m_plan(std::move(plan)),
      m_items(m_plan.listed ? m_plan.listed : std::make_shared<ItemList>(std::move(m_plan.items)))
{
    m_plan.items.clear();
    try {
        m_worker = std::thread([this] { Run(); });
    } catch (const std::system_error& e) {
        FailEvery(QString::fromLocal8Bit(e.what()));
    }
}

void BatchRunner::FailEvery(const QString& why)
{
    // Told as a run tells it, queued to the reports' thread: this one waits for nothing.
    WriteLog(QStringLiteral("No thread could be started to run the batch (%1)").arg(why));
    for (size_t i = 0; i < m_items->Count(); ++i)
        m_reports.Ended({m_items->At(i).id, QString(),
                         RunResult::Failed(QStringLiteral("no thread could be started to convert it (%1)").arg(why)),
                         std::nullopt, std::nullopt, {}});
    m_finished = true;
    m_reports.Finished();
}

BatchRunner::~BatchRunner()
{
    Cancel();
    Join();
}

void BatchRunner::Cancel()
{
    m_cancel = true;
    m_cancel.notify_all();  // a steered run waits for it
    std::shared_ptr<OverwriteReply::Question> open;
    {
        std::lock_guard lock(m_openMutex);
        open = m_open;
    }
    if (open)
        open->Withdraw();
}

std::optional<OverwriteAnswer> BatchRunner::Ask(OverwriteRequest request)
{
    auto question = std::make_shared<OverwriteReply::Question>();
    {
        std::lock_guard lock(m_openMutex);
        m_open = question;
    }
    // A cancel that came before the question was open found nothing to withdraw.
    if (m_cancel)
        question->Withdraw();
    else
        m_reports.OverwriteAsked(std::move(request), OverwriteReply(question));
    const std::optional<OverwriteAnswer> answer = question->Wait();
    std::lock_guard lock(m_openMutex);
    m_open.reset();
    return answer;
}

void BatchRunner::Join()
{
    if (m_worker.joinable())
        m_worker.join();
}

void BatchRunner::Run()
{
    const size_t total = m_items->Count();
    const size_t count = std::clamp<size_t>(size_t(std::max(m_plan.workers, 1)), 1, std::max<size_t>(total, 1));
    if (m_plan.options.ReplayGain() != 0) {
        // Which files make an album is known before the first one is converted, so that the
        // album's last file can tell.
        // Each album by a number: a batch of many files holds no name a file.
        std::vector<uint32_t> albums;
        albums.reserve(total);
        std::map<QString, uint32_t> numbers;
        // The tracks of one album image are one album, whatever the image's own tags say.
        for (size_t i = 0; i < total; ++i) {
            const BatchPlan::Item item = m_items->At(i);
            QString album = !Measured(item.conversion) || m_cancel ? QString()
                            : item.track ? QStringLiteral("image\n") + item.track->file
                                         : AlbumGains::AlbumOf(item.source);
            albums.push_back(album.isEmpty() ? 0 : numbers.try_emplace(album, uint32_t(numbers.size() + 1)).first->second);
        }
        m_albumGains = std::make_unique<AlbumGains>(std::move(albums));
    }
    PrepareTagLib();  // before the workers reach it at once
    // A source removed after the batch has its target checked where it is put in place, which
    // may decode it whole: that stays on the workers.
    m_together = m_plan.options.DeleteOriginal() == 0;
    // Where the system has no thread left to give, the batch goes on with those it has: without
    // the syncer each worker syncs its own outputs, and without any worker this thread works.
    std::thread syncer;
    if (m_together) {
        try {
            syncer = std::thread([this] { SyncOutputs(); });
        } catch (const std::system_error&) {
            m_together = false;
        }
    }
    std::vector<std::thread> workers;
    workers.reserve(count);
    try {
        for (size_t i = 0; i < count; ++i)
            workers.emplace_back([this] { Work(); });
    } catch (const std::system_error& e) {
        WriteLog(QStringLiteral("%1 of %2 simultaneous conversions could be started (%3)")
                     .arg(workers.size())
                     .arg(count)
                     .arg(QString::fromLocal8Bit(e.what())));
    }
    if (workers.empty())
        Work();
    for (std::thread& worker : workers)
        worker.join();
    {
        std::lock_guard lock(m_syncMutex);
        m_workersDone = true;
    }
    m_syncChanged.notify_all();
    if (syncer.joinable())
        syncer.join();
    // A cancel leaves albums incomplete: what they held is put in place with its track gain.
    if (m_albumGains)
        PutInPlace(m_albumGains->TakeAll());
    m_finished = true;
    m_reports.Finished();
}

std::optional<BatchRunner::Planned> BatchRunner::NextFile()
{
    std::lock_guard lock(m_planMutex);
    while (!m_cancel && m_next < m_items->Count()) {
        const size_t index = m_next++;
        BatchPlan::Item item = m_items->At(index);
        const QString& source = item.source;
        if (!m_plan.playerFile.isEmpty() && source == m_plan.playerFile) {
            m_reports.Skipped(item.id, QString(), SkipReason::BeingPlayed);
            Left(index);
            continue;
        }
        if (item.conversion == Conversion::ToWav) {
            WriteLogStrings("Path finding file name %s", source, QString());
            WriteLogStrings("Getting target file name %s", QFileInfo(source).fileName(), QString());
        }
        // A naming pattern alone decides the path below the output folder; a kept tree is for
        // the names it cannot give.
        RunNotes notes;
        const std::optional<QString> byTags =
            item.track ? TrackTargetName(*item.track, item.conversion, m_plan.options.NamePattern(), notes)
                       : PatternTargetName(source, item.conversion, m_plan.options.NamePattern(), notes);
        const bool keptTree = !item.targetFolder.isEmpty();
        // A track named by its sheet alone keeps its place in a kept tree, as a file does.
        const bool byPattern = byTags && !(item.track && m_plan.options.NamePattern().isEmpty());
        const QString folder = byPattern && !item.outputFolder.isEmpty() ? item.outputFolder
                               : byPattern || !keptTree                  ? TargetFolder(source, m_plan.options)
                                                                         : item.targetFolder;
        if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
            errno = 0;
            // The options' folder is created one level deep, a kept tree with its parents.
            const bool made = !folder.isEmpty() && (keptTree ? QDir().mkpath(folder) : QDir().mkdir(folder));
            if (!made) {
                const int error = folder.isEmpty() ? ENOENT : (errno ? errno : EACCES);
                WriteLogStrings("Failed to create path %s %s", folder, QString());
                WriteLogInt("Failed to create path, Error is %d", error);
                m_reports.Ended({item.id, QString(),
                                 RunResult::Failed(QStringLiteral("the folder %1 cannot be created").arg(folder)),
                                 std::nullopt, std::nullopt, notes});
                Left(index);
                continue;
            }
        }
        const QString wanted =
            QDir::cleanPath(QDir(folder).filePath(byTags ? *byTags : TargetName(source, item.conversion)));
        // A naming pattern's folders are made as they are needed.
        if (const QString within = QFileInfo(wanted).absolutePath(); !QFileInfo(within).isDir() && !QDir().mkpath(within)) {
            WriteLogStrings("Failed to create path %s %s", within, QString());
            m_reports.Ended({item.id, QString(),
                             RunResult::Failed(QStringLiteral("the folder %1 cannot be created").arg(within)),
                             std::nullopt, std::nullopt, notes});
            Left(index);
            continue;
        }
        if (m_plan.options.PromptForOverwrite() != 0 && m_plan.reserved.Holds(wanted) && QFileInfo::exists(wanted)) {
            // Never replaced, and no question asked: a second run over the same files skips
            // what the first one made instead of adding "(2)" copies.
            m_reports.Skipped(item.id, wanted, SkipReason::TargetIsSource);
            Left(index);
            continue;
        }
        const QString target = FreeTarget(wanted, m_claimed, &m_plan.reserved);
        // A target no later file can want needs no claim: a batch of many files keeps only those
        // that could collide (a name by tags, a free name given, a name two sources share). Where
        // a pattern names files, one whose tags it lacks keeps its own name, which the tags of a
        // later one may give: every target is claimed then.
        if (byTags || !m_plan.options.NamePattern().isEmpty() || target != wanted
            || m_items->NameShared(QFileInfo(target).fileName()))
            m_claimed.Claim(target);
        if (item.conversion == Conversion::ToWav)
            WriteLogStrings("Convert %s to %s", source, target);
        const bool ownFolder = (keptTree && !byTags) || !platform::IsSameFile(QFileInfo(target).absolutePath(), folder);
        // An album takes its room when its first file leaves the plan, under the plan's lock: which
        // albums get their gain then follows the list, not which worker got to its file first.
        const bool waits = m_albumGains && Measured(item.conversion) && m_albumGains->Waits(index);
        return Planned{index, std::move(item), target, ownFolder, std::move(notes), m_items->Count() - m_next, waits};
    }
    return std::nullopt;
}

// A worker: reads only the plan, writes only files and the log, talks only through the reports.
// A failure, whatever raised it, is that file's alone: the batch goes on with the next one.
void BatchRunner::Work()
{
    EntryId id = 0;
    int shownPercent = -1;
    std::chrono::steady_clock::time_point nextTold;
    // Only a change is told, and one in kProgressInterval at most: each report wakes the
    // receiving thread, which takes a core from the workers for it. A file converted sooner
    // tells only its start and end.
    Transcoder transcoder([this, &id, &shownPercent, &nextTold](int percent) {
        if (percent == shownPercent)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (now < nextTold)
            return;
        shownPercent = percent;
        nextTold = now + kProgressInterval;
        m_reports.Progressed(id, percent);
    });
    transcoder.SetCancelFlag(&m_cancel);
    transcoder.SetDiagnostics(m_plan.diagnostics);
    transcoder.SetCopyTags(m_plan.options.CopyTags() != 0);
    transcoder.SetReplayGain(m_plan.options.ReplayGain() != 0);
    transcoder.SetId3v2Version(Id3v2VersionFrom(m_plan.options.Id3v2Version()).value_or(Id3v2Version::V23));
    // A batch of one file leaves the other cores idle: a long MP3 is decoded in two halves.
    transcoder.SetSplitDecode(m_items->Count() == 1 && QThread::idealThreadCount() > 1);
    const auto cores = size_t(std::max(QThread::idealThreadCount(), 1));  // asked once, not per file
    while (const std::optional<Planned> planned = NextFile()) {
        const BatchPlan::Item& item = planned->item;
        const size_t index = planned->index;
        const QString& source = item.source;
        const QString& target = planned->target;
        id = item.id;
        shownPercent = -1;
        nextTold = std::chrono::steady_clock::now() + kProgressInterval;
        transcoder.SetTrack(item.track.get());
        // While fewer files are converted at once than there are cores, a file's decoding, and
        // the measuring of what it writes, take a core of their own.
        const size_t atOnce = std::min(size_t(std::max(m_plan.workers, 1)), planned->left + 1);
        transcoder.SetReadAhead(atOnce < cores);
        // and a long source is encoded in parts on the cores the others leave.
        transcoder.SetEncodeParts(int(cores / atOnce));
        if (QFileInfo::exists(target) && m_plan.options.PromptForOverwrite() != 0) {
            // Asked one at a time; the other workers go on meanwhile.
            std::lock_guard lock(m_questionMutex);
            if (!m_cancel && !m_replaceAll) {
                // Withdrawn by a cancel: the file is left as if declined.
                switch (Ask({id, target}).value_or(OverwriteAnswer::No)) {
                case OverwriteAnswer::YesToAll: m_replaceAll = true; break;
                case OverwriteAnswer::NoToAll: m_replaceAll = false; break;
                case OverwriteAnswer::Yes: break;
                case OverwriteAnswer::No:
                    m_reports.Skipped(id, target, SkipReason::TargetExists);
                    Left(index);
                    continue;
                }
            }
            if (m_cancel || m_replaceAll == false) {
                m_reports.Skipped(id, target, SkipReason::TargetExists);
                Left(index);
                continue;
            }
        }

        m_reports.Started(id);
        // Before a byte is read: a source edited from here on is kept, whatever its output.
        const std::optional<platform::FileIdentity> sourceRead = platform::IdentityOf(source);
        // A small file is measured sooner than a thread is started for it.
        transcoder.SetMeasureAlongside(atOnce < cores && sourceRead && sourceRead->size >= kLeastBytesAlongside);
        // An album's files wait under their temporary names for the album gain.
        const bool hold = planned->waits;
        const bool together = !hold && m_together && Measured(item.conversion);
        transcoder.SetHoldOutput(hold || together, hold);
        // A source replaced by a FIFO since it was listed fails without being opened (the runs
        // look first), so no worker waits past a cancel.
        const RunResult result = m_plan.run ? m_plan.run(transcoder, item, target)
                                            : transcoder.Convert(source, target, item.conversion, m_plan.encoder);
        if (!result)
            Left(index);
        if (m_cancel && !result)
            break;  // stopped, not failed
        RunOutcome outcome{id, target, result, std::nullopt, std::nullopt, planned->notes};
        for (RunNote& note : transcoder.TakeNotes())
            outcome.notes.push_back(std::move(note));
        if (result) {
            outcome.sourceRead = sourceRead;
            outcome.cutShort = CutShortDetail(source);
            if (!outcome.cutShort.isEmpty()) {
                WriteLog(CutShortText(source, outcome.cutShort)
                         + QStringLiteral(": converted as far as it goes, and never deleted"));
                outcome.notes.push_back(
                    {RunNote::Kind::Warning,
                     QStringLiteral("cut short (%1): converted as far as it goes, and never deleted as an original")
                         .arg(outcome.cutShort)});
            }
            // Only into a folder of the album's own (a pattern's folders, a kept tree): one shared
            // output folder would show the first album's cover for every album in it.
            if (m_plan.options.CopyCover() != 0 && planned->ownFolder) {
                std::lock_guard coverLock(m_coverMutex);  // two files of one folder, one copy
                CopyFolderCover(QFileInfo(source).absolutePath(), QFileInfo(target).absolutePath());
            }
        }
        const std::optional<platform::PlayingTime> decodedTime = transcoder.WrittenTime();
        std::unique_ptr<platform::OutputFile> held = hold || together ? transcoder.TakeHeldOutput() : nullptr;
        std::shared_ptr<const TrackLoudness> loudness = hold ? transcoder.TakeLoudness() : nullptr;
        // A source copied as it is (already in the target's format) was put in place unmeasured:
        // its album can get no album gain. An output written but not measured goes in place as it
        // is, never dropped.
        if (result && hold && (!held || !loudness)) {
            Left(index);
            if (held) {
                {
                    std::lock_guard lock(m_heldMutex);
                    m_held[index] = {std::move(outcome), decodedTime};
                }
                std::vector<HeldOutput> alone;
                alone.push_back({index, target, std::move(held), nullptr, {}});
                PutInPlace(std::move(alone));
                continue;
            }
        } else if (result && hold) {
            {
                std::lock_guard lock(m_heldMutex);
                m_held[index] = {std::move(outcome), decodedTime};
            }
            PutInPlace(m_albumGains->Converted({index, target, std::move(held), std::move(loudness), {}}));
            continue;
        }
        if (result && together && held) {
            held->StartWritebackNow();  // the disk starts on it while it waits
            {
                std::lock_guard lock(m_heldMutex);
                m_held[index] = {std::move(outcome), decodedTime};
            }
            HandOver({index, target, std::move(held), nullptr, {}});
            continue;
        }
        Ended(index, std::move(outcome), decodedTime);
    }
}

void BatchRunner::HandOver(HeldOutput output)
{
    {
        std::unique_lock lock(m_syncMutex);
        m_syncChanged.wait(lock, [this] { return m_unsynced.size() < kMostUnsynced; });
        m_unsynced.push_back(std::move(output));
    }
    m_syncChanged.notify_all();
}

void BatchRunner::SyncOutputs()
{
    std::unique_lock lock(m_syncMutex);
    for (;;) {
        m_syncChanged.wait(lock, [this] { return !m_unsynced.empty() || m_workersDone; });
        if (m_unsynced.empty())
            return;
        std::vector<HeldOutput> gathered;
        gathered.swap(m_unsynced);
        lock.unlock();
        m_syncChanged.notify_all();  // room for the workers again
        // A sync that fails is left to the Commit that follows, which tries again and says why.
        for (HeldOutput& output : gathered)
            output.file->Sync();
        PutInPlace(std::move(gathered));
        lock.lock();
    }
}

void BatchRunner::Left(size_t index)
{
    if (m_albumGains)
        PutInPlace(m_albumGains->Left(index));
}

void BatchRunner::PutInPlace(std::vector<HeldOutput> held)
{
    for (HeldOutput& output : held) {
        Held waiting;
        {
            std::lock_guard lock(m_heldMutex);
            const auto it = m_held.find(output.index);
            if (it == m_held.end())
                continue;  // cannot be: only what was held comes back
            waiting = std::move(it->second);
            m_held.erase(it);
        }
        const auto failed = [&](const QString& line) {
            WriteLog(line);
            waiting.outcome.result = RunResult::Failed(line);
        };
        if (!output.albumGain)
            failed(QStringLiteral("Cannot write the album gain into %1: %2").arg(output.target, output.albumGain.Reason()));
        else if (!output.file || !output.file->Commit())
            failed(CannotWrite(output.target, output.file ? output.file->ErrorText() : QString()));
        output.file.reset();  // what was not put in place goes
        Ended(output.index, std::move(waiting.outcome), waiting.decodedTime);
    }
}

void BatchRunner::Ended(size_t index, RunOutcome outcome, const std::optional<platform::PlayingTime>& decodedTime)
{
    if (outcome.result) {
        outcome.written = platform::IdentityOf(outcome.target);
        // A source to be removed after the batch has its target checked here, on the worker; the
        // run's own decode of it, when it made one, stands for reading it again.
        // A track of an album image is checked against its part of the image.
        if (m_plan.options.DeleteOriginal() != 0) {
            const BatchPlan::Item item = m_items->At(index);
            outcome.targetCheck = item.track ? CheckTrack(*item.track, outcome.target, decodedTime)
                                             : CheckTarget(item.source, outcome.target, decodedTime);
        }
    }
    m_reports.Ended(std::move(outcome));
}
