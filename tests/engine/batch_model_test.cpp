// The batch model without any widget: entries that keep their ids and show what became of them,
// batches run by several workers that write the same files as one at a time, runs that really
// overlap, failures and questions that stay their file's own, and a cancel that keeps what was
// finished.
#include "core/batch/album_gain.h"
#include "core/batch/batch_model.h"
#include "core/batch/batch_planning.h"
#include "core/batch/batch_progress.h"
#include "core/batch/listed_items.h"
#include "core/settings/output_options.h"
#include "core/convert/transcoder.h"
#include "core/io/output_file.h"
#include "support/audio.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <taglib/id3v2tag.h>
#include <taglib/textidentificationframe.h>
#include <taglib/mpegfile.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

using namespace test;

namespace {

// Only bounds a hang: a crowded machine may take long, a right answer never depends on it.
constexpr int kBatchDeadline = 120000;

// What the model tells, in the order it arrives on the test's thread.
struct Recorder {
    enum Kind { Started, Converted, Failed, Skipped, Finished };
    struct Seen {
        Kind kind;
        EntryId id;
        QString text;  // the target, or the failure's reason
        EntryStatus status;  // the entry's status as the signal went out
        SkipReason why;  // for Skipped
    };
    std::vector<Seen> seen;

    explicit Recorder(BatchModel& model) : m_model(model)
    {
        QObject::connect(&model, &BatchModel::EntryStarted, &model,
                         [this](EntryId id) { Add(Started, id, {}); });
        QObject::connect(&model, &BatchModel::EntryConverted, &model,
                         [this](EntryId id, const QString& target) { Add(Converted, id, target); });
        QObject::connect(&model, &BatchModel::EntryFailed, &model,
                         [this](EntryId id, const QString& reason) { Add(Failed, id, reason); });
        QObject::connect(&model, &BatchModel::EntrySkipped, &model,
                         [this](EntryId id, const QString& target, SkipReason why) {
                             Add(Skipped, id, target);
                             seen.back().why = why;
                         });
        QObject::connect(&model, &BatchModel::BatchFinished, &model, [this] { Add(Finished, 0, {}); });
    }
    int Count(Kind kind) const
    {
        return int(std::count_if(seen.begin(), seen.end(), [&](const Seen& s) { return s.kind == kind; }));
    }
    std::vector<Seen> Of(Kind kind) const
    {
        std::vector<Seen> found;
        std::copy_if(seen.begin(), seen.end(), std::back_inserter(found),
                     [&](const Seen& s) { return s.kind == kind; });
        return found;
    }

private:
    void Add(Kind kind, EntryId id, const QString& text)
    {
        const BatchEntry* entry = m_model.Entry(id);
        seen.push_back({kind, id, text, entry ? entry->status : EntryStatus::Listed, SkipReason::BeingPlayed});
    }

    BatchModel& m_model;
};

QString Folder(const QString& name)
{
    const QString path = TestHome() + "/batch/" + name;
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

// Lists the sources; their ids in the same order.
std::vector<EntryId> AddAll(BatchModel& model, const QStringList& sources)
{
    std::vector<EntryId> ids;
    for (const QString& source : sources)
        ids.push_back(model.Add(source));
    return ids;
}

// Holds the runs of a steered batch until the test lets them go.
class RunGate {
public:
    void Wait()
    {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        m_changed.wait(lock, [this] { return m_open; });
    }
    int Waiting()
    {
        std::lock_guard lock(m_mutex);
        return m_waiting;
    }
    void Open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_waiting = 0;
    bool m_open = false;
};

// Lets the runs go however the test ends, so that no worker waits for ever.
struct GateOpener {
    std::shared_ptr<RunGate> gate;
    ~GateOpener() { gate->Open(); }
};

// A batch's run that converts the first source and holds every other at the gate, failing it as
// stopped once the gate opens.
BatchPlan::FileRun FirstConvertsTheRestWait(std::shared_ptr<RunGate> gate, QString first)
{
    return [gate = std::move(gate), first = std::move(first)](Transcoder& transcoder, const BatchPlan::Item& item,
                                                             const QString& target) {
        if (item.source == first)
            return transcoder.Convert(item.source, target, item.conversion, PlainEncoderSettings());
        gate->Wait();
        return RunResult::Failed(QStringLiteral("Conversion of %1 stopped").arg(item.source));
    };
}

// Answers the model's overwrite questions as the test steers: at once by a rule, or held open
// until the test answers. All on the test's thread, which is the model's.
class Questions : private BatchQuestions {
public:
    using Rule = std::function<std::optional<OverwriteAnswer>(const OverwriteRequest&)>;
    explicit Questions(BatchModel& model, Rule rule = {}) : m_model(model), m_rule(std::move(rule))
    {
        model.SetQuestions(this);
    }
    ~Questions() override { m_model.SetQuestions(nullptr); }
    /// Answers the open question.
    void Answer(OverwriteAnswer answer)
    {
        QVERIFY(open == 1);
        --open;
        m_model.AnswerOverwrite(asked.back().entry, answer);
    }
    std::vector<OverwriteRequest> asked;
    int open = 0;      // asked, neither answered nor withdrawn
    int mostOpen = 0;  // the most open at once
    int withdrawn = 0;

private:
    void AskOverwrite(const OverwriteRequest& request) override
    {
        asked.push_back(request);
        mostOpen = std::max(mostOpen, ++open);
        if (m_rule)
            if (const std::optional<OverwriteAnswer> answer = m_rule(request))
                Answer(*answer);
    }
    void OverwriteWithdrawn() override
    {
        ++withdrawn;
        --open;
    }

    BatchModel& m_model;
    Rule m_rule;
};

BatchPlan Plan(const BatchModel& model, Conversion conversion, const QString& out, int workers)
{
    BatchPlan plan;
    for (int row = 0; row < model.Count(); ++row)
        plan.items.push_back({model.IdAt(row), QString(), conversion, QString()});
    plan.options.SetOutputOpt(kOutputToFolder);
    plan.options.SetOutputPath(out);
    plan.options.SetPromptForOverwrite(0);
    plan.encoder = PlainEncoderSettings();
    plan.workers = workers;
    plan.diagnostics = nullptr;
    return plan;
}

// Starts the batch and waits for its end; false when it would not start or never ended.
bool RunToTheEnd(BatchModel& model, BatchPlan plan)
{
    QSignalSpy finished(&model, &BatchModel::BatchFinished);
    if (!model.Start(std::move(plan)))
        return false;
    // BatchFinished arrives as a queued call, so it cannot have gone out before the wait.
    return finished.wait(kBatchDeadline) && !model.Running();
}

// Targets an earlier run left in out: songN.mp3 holding "old", for each number.
bool WriteOldTargets(const QString& out, const QList<int>& numbers)
{
    return std::all_of(numbers.begin(), numbers.end(),
                       [&](int n) { return WriteBytes(out + QStringLiteral("/song%1.mp3").arg(n), "old"); });
}

// A plan to MP3 into out that asks before replacing an existing target.
BatchPlan AskingPlan(const BatchModel& model, const QString& out, int workers)
{
    BatchPlan plan = Plan(model, Conversion::ToMp3, out, workers);
    plan.options.SetPromptForOverwrite(1);
    return plan;
}

QStringList WriteWavs(const QString& folder, const QList<double>& seconds)
{
    QStringList paths;
    for (int i = 0; i < seconds.size(); ++i) {
        const QString path = folder + QStringLiteral("/song%1.wav").arg(i);
        WriteBytes(path, MakeWav(Tone(220.0 * (i + 1), 44100, 2, seconds[i])));
        paths << path;
    }
    return paths;
}

EntryStatus StatusOf(const BatchModel& model, EntryId id)
{
    const BatchEntry* entry = model.Entry(id);
    return entry ? entry->status : EntryStatus::Listed;
}

}  // namespace

class BatchModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void twoWorkersWriteTheSameFilesAsOne_data()
    {
        QTest::addColumn<Conversion>("conversion");
        QTest::newRow("to mp3") << Conversion::ToMp3;
        QTest::newRow("to wav") << Conversion::ToWav;
    }
    void twoWorkersWriteTheSameFilesAsOne()
    {
        QFETCH(Conversion, conversion);
        const QString in = Folder("same-in");
        QStringList sources = WriteWavs(in, {1.5, 0.3, 2.0, 0.1, 0.8, 1.1});
        // Another file of the same name: "song1 (2)" whatever the order of finishing.
        QVERIFY(QDir().mkpath(in + "/again"));
        QVERIFY(QFile::copy(sources[1], in + "/again/song1.wav"));
        sources << in + "/again/song1.wav";
        if (conversion == Conversion::ToWav) {
            BatchModel encoder;
            AddAll(encoder, sources.mid(0, 6));
            QVERIFY(RunToTheEnd(encoder, Plan(encoder, Conversion::ToMp3, in, 2)));
            QCOMPARE(encoder.Counts().converted, 6);
            QVERIFY(QFile::copy(in + "/song1.mp3", in + "/again/song1.mp3"));
            for (QString& source : sources)
                source.replace(".wav", ".mp3");
        }
        const QString outOne = Folder("same-1");
        const QString outTwo = Folder("same-2");
        BatchModel one;
        BatchModel two;
        AddAll(one, sources);
        AddAll(two, sources);
        QVERIFY(RunToTheEnd(one, Plan(one, conversion, outOne, 1)));
        QVERIFY(RunToTheEnd(two, Plan(two, conversion, outTwo, 2)));
        QCOMPARE(one.Counts().converted, 7);
        QCOMPARE(two.Counts().converted, 7);
        QCOMPARE(two.Counts().failed, 0);
        const QStringList names = QDir(outOne).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(names.size(), 7);
        QCOMPARE(QDir(outTwo).entryList(QDir::Files | QDir::Hidden), names);
        for (const QString& name : names)
            QVERIFY2(ReadBytes(outOne + "/" + name) == ReadBytes(outTwo + "/" + name), qPrintable(name));
        const QString second = conversion == Conversion::ToMp3 ? "song1 (2).mp3" : "song1 (2).wav";
        QVERIFY(names.contains(second));
        // Named in the list's order: the later entry has the "(2)".
        QCOMPARE(two.Entry(two.IdAt(6))->target, outTwo + "/" + second);
    }

    // Observed, not assumed: both files are started before either is done.
    void runsReallyOverlap()
    {
        const QString in = Folder("overlap-in");
        BatchModel model;
        const std::vector<EntryId> ids = AddAll(model, WriteWavs(in, {6.0, 6.0}));
        Recorder recorder(model);
        QVERIFY(RunToTheEnd(model, Plan(model, Conversion::ToMp3, Folder("overlap-out"), 2)));
        QCOMPARE(recorder.seen.size(), size_t(5));
        QCOMPARE(recorder.seen[0].kind, Recorder::Started);
        QCOMPARE(recorder.seen[1].kind, Recorder::Started);
        // Both in work at once; which worker tells first is theirs to race.
        QCOMPARE((std::set<EntryId>{recorder.seen[0].id, recorder.seen[1].id}), (std::set<EntryId>{ids[0], ids[1]}));
        QCOMPARE(recorder.seen[2].kind, Recorder::Converted);
        QCOMPARE(recorder.seen[3].kind, Recorder::Converted);
        QCOMPARE(recorder.seen[4].kind, Recorder::Finished);
    }

    // What the list shows: every entry of a batch goes Queued, Converting, Converted, and ends
    // with the target its run wrote and that target's identity.
    void entriesShowTheirWayThroughTheBatch()
    {
        const QString in = Folder("status-in");
        const QString out = Folder("status-out");
        BatchModel model;
        const std::vector<EntryId> ids = AddAll(model, WriteWavs(in, {0.5, 0.3, 0.4}));
        std::map<EntryId, std::vector<EntryStatus>> shown;
        for (const EntryId id : ids) {
            QCOMPARE(StatusOf(model, id), EntryStatus::Listed);
            shown[id].push_back(EntryStatus::Listed);
        }
        connect(&model, &BatchModel::EntryChanged, this, [&](EntryId id) {
            const EntryStatus status = model.Entry(id)->status;
            if (shown[id].back() != status)
                shown[id].push_back(status);
        });
        Recorder recorder(model);
        QVERIFY(model.Start(Plan(model, Conversion::ToMp3, out, 2)));
        QVERIFY(model.Running());
        for (const EntryId id : ids)
            QCOMPARE(StatusOf(model, id), EntryStatus::Queued);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.Count(Recorder::Finished) == 1, kBatchDeadline);
        QVERIFY(!model.Running());
        QVERIFY(!model.Cancelled());
        const std::vector<EntryStatus> way = {EntryStatus::Listed, EntryStatus::Queued,
                                              EntryStatus::Converting, EntryStatus::Converted};
        for (size_t i = 0; i < ids.size(); ++i) {
            QCOMPARE(shown[ids[i]], way);
            const BatchEntry& entry = *model.Entry(ids[i]);
            const QString target = out + QStringLiteral("/song%1.mp3").arg(i);
            QCOMPARE(entry.target, target);
            QCOMPARE(entry.percent, -1);
            QVERIFY(entry.reason.isEmpty());
            QVERIFY(entry.written.has_value());
            QCOMPARE(entry.written, platform::IdentityOf(target));
        }
        for (const Recorder::Seen& s : recorder.Of(Recorder::Started))
            QCOMPARE(s.status, EntryStatus::Converting);
        for (const Recorder::Seen& s : recorder.Of(Recorder::Converted)) {
            QCOMPARE(s.status, EntryStatus::Converted);
            QCOMPARE(s.text, model.Entry(s.id)->target);
        }
        QCOMPARE(model.Counts().converted, 3);
        QCOMPARE(model.ConvertedSources().size(), size_t(3));
        QCOMPARE(model.Progress()->Percent(), 100);
    }

    // A batch told to keep no record of its runs (no originals to remove) converts and counts
    // them all the same and its entries keep no target (the signals tell it); the next batch
    // told to keep them has them again (its album gain: LoudnessTest::albumGainOverABatch).
    void keepsNoRecordOfRunsWhenToldNot()
    {
        const QString in = Folder("records-in");
        const QString out = Folder("records-out");
        const QString again = Folder("records-again");
        BatchModel model;
        const std::vector<EntryId> ids = AddAll(model, WriteWavs(in, {0.2, 0.2, 0.2}));
        model.SetKeepConverted(false);
        QStringList told;
        connect(&model, &BatchModel::EntryConverted, this, [&](EntryId, const QString& target) { told << target; });
        QVERIFY(RunToTheEnd(model, Plan(model, Conversion::ToMp3, out, 2)));
        QCOMPARE(model.Counts().converted, 3);
        QVERIFY(model.ConvertedSources().empty());
        QCOMPARE(FilesBelow(out).size(), 3);
        told.sort();
        QCOMPARE(told, (QStringList{out + "/song0.mp3", out + "/song1.mp3", out + "/song2.mp3"}));
        for (const EntryId id : ids) {
            QCOMPARE(model.Entry(id)->status, EntryStatus::Converted);
            QVERIFY(model.Entry(id)->target.isEmpty());
            QVERIFY(!model.Entry(id)->written);
        }
        model.SetKeepConverted(true);
        QVERIFY(RunToTheEnd(model, Plan(model, Conversion::ToMp3, again, 2)));
        QCOMPARE(model.ConvertedSources().size(), size_t(3));
        QCOMPARE(model.Entry(ids[0])->target, again + "/song0.mp3");
    }

    // A listed batch (convert's) has no entries: its files are told by id, named by the list,
    // counted and recorded as an entry's would be, and the list never grows.
    void aListedBatchTellsItsFilesById()
    {
        const QString in = Folder("listed-in");
        const QString out = Folder("listed-out");
        const QStringList sources = WriteWavs(in, {0.2, 0.3, 0.2});
        auto items = std::make_shared<ListedItems>();
        for (const QString& source : sources)
            items->Add(source, Conversion::ToMp3, {}, {});
        items->Add(in + "/missing.wav", Conversion::ToMp3, {}, {});
        BatchSettings settings;
        settings.options.SetOutputOpt(kOutputToFolder);
        settings.options.SetOutputPath(out);
        settings.encoder = PlainEncoderSettings();
        settings.workers = 2;
        BatchPlan plan = PlanListedBatch(items, settings);
        plan.options.SetPromptForOverwrite(0);
        plan.diagnostics = nullptr;
        BatchModel model;
        Recorder recorder(model);
        std::map<EntryId, QString> named;  // as the signals are told, the file still named
        connect(&model, &BatchModel::EntryConverted, this,
                [&](EntryId id, const QString&) { named[id] = model.SourceOf(id); });
        connect(&model, &BatchModel::EntryFailed, this,
                [&](EntryId id, const QString&) { named[id] = model.SourceOf(id); });
        QVERIFY(RunToTheEnd(model, std::move(plan)));
        QCOMPARE(model.Count(), 0);
        QCOMPARE(model.Counts().converted, 3);
        QCOMPARE(model.Counts().failed, 1);
        QCOMPARE(recorder.Count(Recorder::Started), 4);
        for (EntryId id = 1; id <= 3; ++id)
            QCOMPARE(named[id], sources[qsizetype(id - 1)]);
        QCOMPARE(named[4], in + "/missing.wav");
        QCOMPARE(model.Failures().size(), size_t(1));
        QCOMPARE(model.Failures()[0].source, in + "/missing.wav");
        QCOMPARE(model.Progress()->FilesDone(), 4);
        QCOMPARE(model.Progress()->Percent(), 100);
        // What Delete original files needs of each run is kept, by its source.
        std::vector<QString> recorded;
        for (const ConvertedSource& converted : model.ConvertedSources())
            recorded.push_back(converted.source);
        std::sort(recorded.begin(), recorded.end());
        QCOMPARE(recorded, (std::vector<QString>(sources.begin(), sources.end())));
        QCOMPARE(model.SourceOf(5), QString());
        QCOMPARE(FilesBelow(out), (QStringList{"song0.mp3", "song1.mp3", "song2.mp3"}));
    }

    // The broken file fails with its reason on its own entry; the others convert whole.
    void failureIsThatFilesAlone()
    {
        const QString in = Folder("failure-in");
        QStringList sources = WriteWavs(in, {1.0, 1.0, 1.0});
        QVERIFY(WriteBytes(in + "/broken.wav", QByteArray("RIFF....WAVEjunk").repeated(50)));
        sources.insert(1, in + "/broken.wav");
        const QString out = Folder("failure-out");
        BatchModel model;
        const std::vector<EntryId> ids = AddAll(model, sources);
        Recorder recorder(model);
        QVERIFY(RunToTheEnd(model, Plan(model, Conversion::ToMp3, out, 2)));
        QCOMPARE(model.Counts().converted, 3);
        QCOMPARE(model.Counts().failed, 1);
        QCOMPARE(model.Counts().skipped, 0);
        const std::vector<Recorder::Seen> failed = recorder.Of(Recorder::Failed);
        QCOMPARE(failed.size(), size_t(1));
        QCOMPARE(failed[0].id, ids[1]);
        const BatchEntry& broken = *model.Entry(ids[1]);
        QCOMPARE(broken.status, EntryStatus::Failed);
        QVERIFY(!broken.reason.isEmpty());
        QCOMPARE(failed[0].text, broken.reason);
        QVERIFY2(broken.reason.contains(sources[1]), qPrintable(broken.reason));
        QVERIFY(!broken.written);
        QCOMPARE(model.Entry(model.IdAt(1))->reason, broken.reason);
        for (const EntryId id : {ids[0], ids[2], ids[3]})
            QCOMPARE(StatusOf(model, id), EntryStatus::Converted);
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"song0.mp3", "song1.mp3", "song2.mp3"}));
        for (const char* name : {"song0.mp3", "song1.mp3", "song2.mp3"})
            QVERIFY(std::abs(double(DecodeMp3(out + "/" + name).Frames()) / 44100 - 1.0) < 0.1);
    }

    // A listed source replaced by a FIFO before its turn is refused unopened: opening it would
    // hold the worker until a writer came, past any cancel.
    void sourceThatBecameAFifoFailsWithoutBlocking()
    {
        const QString in = Folder("fifo-in");
        QStringList sources = WriteWavs(in, {0.3, 0.3});
        const QString fifo = in + "/was a file.wav";
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        sources.insert(1, fifo);
        BatchModel model;
        const std::vector<EntryId> ids = AddAll(model, sources);
        QVERIFY(RunToTheEnd(model, Plan(model, Conversion::ToMp3, Folder("fifo-out"), 2)));
        QCOMPARE(model.Counts().converted, 2);
        QCOMPARE(model.Counts().failed, 1);
        const BatchEntry& entry = *model.Entry(ids[1]);
        QCOMPARE(entry.status, EntryStatus::Failed);
        QVERIFY2(entry.reason.contains("not a regular file"), qPrintable(entry.reason));
    }

    // Cancel leaves the finished targets and every source, and the entries it did not convert
    // Stopped. The batch is steered: the first file is converted, the runs of the others wait
    // for the test's word, so the cancel comes while two runs are under way, whatever the
    // machine's speed.
    void cancelKeepsWhatWasFinished()
    {
        const QString in = Folder("cancel-in");
        const QStringList sources = WriteWavs(in, {0.2, 0.2, 0.2, 0.2, 0.2});
        const QString out = Folder("cancel-out");
        BatchModel model;
        const std::vector<EntryId> ids = AddAll(model, sources);
        Recorder recorder(model);
        const auto gate = std::make_shared<RunGate>();
        const GateOpener opener{gate};  // before the model goes: its workers then end
        BatchPlan plan = Plan(model, Conversion::ToMp3, out, 2);
        plan.run = FirstConvertsTheRestWait(gate, sources[0]);
        QVERIFY(model.Start(std::move(plan)));
        QTRY_VERIFY_WITH_TIMEOUT(model.Counts().converted == 1 && gate->Waiting() == 2, kBatchDeadline);
        model.Cancel();
        QVERIFY(model.Cancelled());
        gate->Open();
        QTRY_VERIFY_WITH_TIMEOUT(recorder.Count(Recorder::Finished) == 1, kBatchDeadline);
        QVERIFY(!model.Running());
        QVERIFY(model.Cancelled());
        QCOMPARE(recorder.Count(Recorder::Failed), 0);  // stopped, not failed
        QCOMPARE(recorder.Count(Recorder::Started), 3);  // the two files after the cancel never began
        QCOMPARE(StatusOf(model, ids[0]), EntryStatus::Converted);
        for (size_t i = 1; i < ids.size(); ++i) {
            const BatchEntry& entry = *model.Entry(ids[i]);
            QCOMPARE(entry.status, EntryStatus::Stopped);
            QVERIFY(!entry.reason.isEmpty());
            QCOMPARE(entry.percent, -1);
        }
        QCOMPARE(model.Counts().converted, 1);
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{"song0.mp3"});
        for (const QString& source : sources)
            QVERIFY(QFile::exists(source));
    }

    // Encoded outputs are synced and put in place a few at a time, by a thread of their own:
    // each is in place, whole, when its entry is told converted, and none is left under its
    // temporary name, whether the batch runs to its end or is cancelled half way. A folder of
    // more files than an album has is measured track by track, as many untagged files are.
    void outputsAreInPlaceWhenTold_data()
    {
        QTest::addColumn<Conversion>("conversion");
        QTest::addColumn<bool>("replayGain");
        QTest::addColumn<int>("files");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("mp3") << Conversion::ToMp3 << false << 40 << false;
        QTest::newRow("mp3, measured, no album") << Conversion::ToMp3 << true << int(AlbumGains::kMostTracks) + 1 << false;
        QTest::newRow("flac") << Conversion::ToFlac << false << 40 << false;
        QTest::newRow("mp3, cancelled") << Conversion::ToMp3 << false << 60 << true;
    }
    void outputsAreInPlaceWhenTold()
    {
        QFETCH(Conversion, conversion);
        QFETCH(bool, replayGain);
        QFETCH(int, files);
        QFETCH(bool, cancel);
        const QString in = Folder("together-in");
        const QString out = Folder("together-out");
        const QByteArray wav = MakeWav(Tone(440.0, 22050, 1, 0.5));
        QStringList sources;
        for (int i = 0; i < files; ++i) {
            sources << in + QStringLiteral("/s%1.wav").arg(i);
            QVERIFY(WriteBytes(sources.back(), wav));
        }
        BatchModel model;
        AddAll(model, sources);
        int told = 0;
        QStringList notInPlace;
        connect(&model, &BatchModel::EntryConverted, this, [&](EntryId id, const QString& target) {
            if (!platform::IdentityOf(target) || platform::IdentityOf(target) != model.Entry(id)->written
                || QFileInfo(target).size() == 0)
                notInPlace << target;
            if (++told == 5 && cancel)
                model.Cancel();
        });
        BatchPlan plan = Plan(model, conversion, out, 2);
        plan.options.SetReplayGain(replayGain ? 1 : 0);
        QVERIFY(RunToTheEnd(model, std::move(plan)));
        QCOMPARE(notInPlace, QStringList());
        QCOMPARE(TakeTemporaryOutputsIn(out), QStringList());
        QCOMPARE(model.Counts().failed, 0);
        QCOMPARE(FilesBelow(out).size(), model.Counts().converted);
        // How far a cancel gets is the machine's to say; what it leaves is not.
        if (cancel)
            QVERIFY(model.Counts().converted >= 5);
        else
            QCOMPARE(model.Counts().converted, files);
        if (replayGain && conversion == Conversion::ToMp3) {
            TagLib::MPEG::File mp3(QFile::encodeName(out + "/s0.mp3").constData());
            QVERIFY(mp3.ID3v2Tag());
            QVERIFY(TagLib::ID3v2::UserTextIdentificationFrame::find(mp3.ID3v2Tag(), "REPLAYGAIN_TRACK_GAIN"));
            QVERIFY(!TagLib::ID3v2::UserTextIdentificationFrame::find(mp3.ID3v2Tag(), "REPLAYGAIN_ALBUM_GAIN"));
        }
    }

    // The time left is reckoned by the clock the model is handed: half of a batch's bytes
    // done in 10 s leave 10 s, and at 20 s, 20. The second file's run waits for the test, so
    // the batch stands at half while the clock is read.
    void timeLeftGoesByTheGivenClock()
    {
        const QString in = Folder("clock-in");
        const QStringList sources = WriteWavs(in, {0.2, 0.2});
        BatchModel model;
        AddAll(model, sources);
        double now = 1000.0;
        model.SetClock([&now] { return now; });
        const auto gate = std::make_shared<RunGate>();
        const GateOpener opener{gate};
        BatchPlan plan = Plan(model, Conversion::ToMp3, Folder("clock-out"), 1);
        plan.run = FirstConvertsTheRestWait(gate, sources[0]);
        QVERIFY(model.Start(std::move(plan)));
        QTRY_VERIFY_WITH_TIMEOUT(model.Counts().converted == 1 && gate->Waiting() == 1, kBatchDeadline);
        QCOMPARE(model.Progress()->Percent(), 50);
        now = 1010.0;
        QCOMPARE(model.SecondsLeft(), std::optional<int64_t>(10));
        now = 1020.0;
        QCOMPARE(model.SecondsLeft(), std::optional<int64_t>(20));
        model.Cancel();
        gate->Open();
        QTRY_VERIFY_WITH_TIMEOUT(!model.Running(), kBatchDeadline);
        QCOMPARE(model.SecondsLeft(), std::nullopt);
    }

    // Questions come one at a time, and a worker waiting for its answer holds no other file back.
    // A declined target leaves its entry Skipped, saying so.
    void overwriteQuestionsOneAtATime()
    {
        const QString in = Folder("ask-in");
        const QStringList sources = WriteWavs(in, {0.5, 0.5, 0.5, 0.5});
        const QString out = Folder("ask-out");
        QVERIFY(WriteOldTargets(out, {0, 2}));
        BatchModel model;
        const std::vector<EntryId> ids = AddAll(model, sources);
        // Three workers: one waits for the first answer, one for its turn to ask, one converts.
        BatchPlan plan = AskingPlan(model, out, 3);
        Questions questions(model);  // every question held open until answered below
        Recorder recorder(model);
        QSignalSpy finished(&model, &BatchModel::BatchFinished);
        QVERIFY(model.Start(std::move(plan)));
        // Whichever of the two workers with a target gets to ask first; song0 is replaced and
        // song2 kept, whatever the order.
        const auto answerFor = [&](const QString& target) {
            return target == out + "/song0.mp3" ? OverwriteAnswer::Yes : OverwriteAnswer::No;
        };
        QTRY_COMPARE_WITH_TIMEOUT(questions.asked.size(), size_t(1), kBatchDeadline);
        const auto first = questions.asked[0];
        QVERIFY2((first.entry == ids[0] && first.target == out + "/song0.mp3")
                     || (first.entry == ids[2] && first.target == out + "/song2.mp3"),
                 qPrintable(first.target));
        // The files without a target go on while the question is open; the next question waits.
        QTRY_COMPARE_WITH_TIMEOUT(model.Counts().converted, 2, kBatchDeadline);
        QCOMPARE(questions.asked.size(), size_t(1));
        QCOMPARE(ReadBytes(out + "/song0.mp3"), QByteArray("old"));
        QCOMPARE(ReadBytes(out + "/song2.mp3"), QByteArray("old"));
        questions.Answer(answerFor(first.target));
        QTRY_COMPARE_WITH_TIMEOUT(questions.asked.size(), size_t(2), kBatchDeadline);
        const auto second = questions.asked[1];
        QCOMPARE(second.entry, first.entry == ids[0] ? ids[2] : ids[0]);
        questions.Answer(answerFor(second.target));
        QVERIFY(finished.wait(kBatchDeadline));
        QCOMPARE(questions.mostOpen, 1);
        QCOMPARE(questions.withdrawn, 0);
        QCOMPARE(model.Counts().converted, 3);
        QCOMPARE(model.Counts().skipped, 1);
        QVERIFY(ReadBytes(out + "/song0.mp3") != "old");
        QCOMPARE(ReadBytes(out + "/song2.mp3"), QByteArray("old"));
        QVERIFY(QFile::exists(out + "/song1.mp3") && QFile::exists(out + "/song3.mp3"));

        const std::vector<Recorder::Seen> skipped = recorder.Of(Recorder::Skipped);
        QCOMPARE(skipped.size(), size_t(1));
        QCOMPARE(skipped[0].id, ids[2]);
        QCOMPARE(skipped[0].why, SkipReason::TargetExists);
        QCOMPARE(skipped[0].text, out + "/song2.mp3");
        const BatchEntry& entry = *model.Entry(ids[2]);
        QCOMPARE(entry.status, EntryStatus::Skipped);
        QCOMPARE(entry.target, out + "/song2.mp3");
        QVERIFY2(entry.reason.contains(out + "/song2.mp3"), qPrintable(entry.reason));
        QCOMPARE(recorder.Count(Recorder::Started), 3);  // never started
        QCOMPARE(StatusOf(model, ids[0]), EntryStatus::Converted);
    }

    // A cancel while a question is open stops the batch without its answer: the question is
    // withdrawn, its target kept, and an answer given too late changes nothing.
    void cancelWithAQuestionOpen()
    {
        const QString in = Folder("ask-cancel-in");
        const QStringList sources = WriteWavs(in, {0.3, 0.3});
        const QString out = Folder("ask-cancel-out");
        QVERIFY(WriteOldTargets(out, {0, 1}));
        BatchModel model;
        const std::vector<EntryId> ids = AddAll(model, sources);
        BatchPlan plan = AskingPlan(model, out, 1);
        Questions questions(model);
        QSignalSpy finished(&model, &BatchModel::BatchFinished);
        QVERIFY(model.Start(std::move(plan)));
        QTRY_COMPARE_WITH_TIMEOUT(questions.asked.size(), size_t(1), kBatchDeadline);
        model.Cancel();
        QCOMPARE(questions.withdrawn, 1);
        QCOMPARE(questions.open, 0);
        model.AnswerOverwrite(ids[0], OverwriteAnswer::YesToAll);  // too late
        QVERIFY(finished.wait(kBatchDeadline));
        QVERIFY(model.Cancelled());
        QCOMPARE(questions.asked.size(), size_t(1));
        QCOMPARE(model.Counts().converted, 0);
        for (const char* name : {"song0.mp3", "song1.mp3"})
            QCOMPARE(ReadBytes(out + "/" + name), QByteArray("old"));
        QCOMPARE(StatusOf(model, ids[0]), EntryStatus::Skipped);
        QCOMPARE(StatusOf(model, ids[1]), EntryStatus::Stopped);
    }

    // An answer for all is the last question of the batch: every later existing target is
    // replaced, or kept, without asking. Without anyone to ask, existing targets are kept.
    void answersForAllHoldForTheBatch_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<bool>("asking");
        QTest::newRow("yes to all") << int(OverwriteAnswer::YesToAll) << true << true;
        QTest::newRow("no to all") << int(OverwriteAnswer::NoToAll) << false << true;
        QTest::newRow("nobody asked") << int(OverwriteAnswer::Yes) << false << false;
    }
    void answersForAllHoldForTheBatch()
    {
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        QFETCH(bool, asking);
        const QString in = Folder("all-in");
        const QStringList sources = WriteWavs(in, {0.3, 0.3, 0.3, 0.3});
        const QString out = Folder("all-out");
        QVERIFY(WriteOldTargets(out, {0, 1, 2, 3}));
        BatchModel model;
        AddAll(model, sources);
        BatchPlan plan = AskingPlan(model, out, 2);
        std::optional<Questions> questions;
        if (asking)
            questions.emplace(model, [&](const OverwriteRequest&) { return OverwriteAnswer(answer); });
        QVERIFY(RunToTheEnd(model, std::move(plan)));
        QCOMPARE(questions ? questions->asked.size() : size_t(1), size_t(1));
        QCOMPARE(model.Counts().converted, replaced ? 4 : 0);
        QCOMPARE(model.Counts().skipped, replaced ? 0 : 4);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(ReadBytes(out + QStringLiteral("/song%1.mp3").arg(i)) == "old", !replaced);

        // The next batch asks again.
        QVERIFY(RunToTheEnd(model, AskingPlan(model, out, 1)));
        if (questions)
            QCOMPARE(questions->asked.size(), size_t(2));
    }

    // The player's file is left alone, and its entry says why.
    void playersFileIsSkipped()
    {
        const QString in = Folder("player-in");
        const QString out = Folder("player-out");
        const QStringList sources = WriteWavs(in, {0.3, 0.3});
        BatchModel model;
        const std::vector<EntryId> ids = AddAll(model, sources);
        BatchPlan plan = Plan(model, Conversion::ToMp3, out, 2);
        plan.playerFile = sources[1];
        Recorder recorder(model);
        QVERIFY(RunToTheEnd(model, std::move(plan)));
        QCOMPARE(model.Counts().converted, 1);
        QCOMPARE(model.Counts().skipped, 1);
        const std::vector<Recorder::Seen> skipped = recorder.Of(Recorder::Skipped);
        QCOMPARE(skipped.size(), size_t(1));
        QCOMPARE(skipped[0].id, ids[1]);
        QCOMPARE(skipped[0].why, SkipReason::BeingPlayed);
        const BatchEntry& entry = *model.Entry(ids[1]);
        QCOMPARE(entry.status, EntryStatus::Skipped);
        QVERIFY2(entry.reason.contains("played"), qPrintable(entry.reason));
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{"song0.mp3"});
        QCOMPARE(StatusOf(model, ids[0]), EntryStatus::Converted);
    }

    // An id names its entry for the list's life: removing entries before it changes its row,
    // never its id, and a removed id is not given again.
    void idsStayWhileRowsChange()
    {
        BatchModel model;
        const EntryId a = model.Add("/music/a.wav");
        const EntryId b = model.Add("/music/b.wav");
        const EntryId c = model.Add("/music/c.wav");
        QVERIFY(a && b && c);
        QVERIFY(a != b && b != c && a != c);
        QCOMPARE(model.Row(c), 2);
        QCOMPARE(model.Remove({a}), 1);
        QCOMPARE(model.Count(), 2);
        QCOMPARE(model.Row(a), -1);
        QVERIFY(!model.Entry(a));
        QCOMPARE(model.Row(b), 0);
        QCOMPARE(model.Row(c), 1);
        QCOMPARE(model.IdAt(1), c);
        QCOMPARE(model.Entry(c)->source, QString("/music/c.wav"));
        QCOMPARE(model.Find("/music/c.wav"), c);
        const EntryId again = model.Add("/music/a.wav");
        QVERIFY(again != 0);
        QVERIFY(again != a && again != b && again != c);
        QCOMPARE(model.Row(again), 2);
        QCOMPARE(model.Remove({b, c, b}), 2);
        QCOMPARE(model.Row(again), 0);
        QCOMPARE(model.IdAt(1), EntryId(0));
    }

    void addingAListedSourceGivesNoEntry()
    {
        BatchModel model;
        const EntryId id = model.Add("/music/song.wav");
        QVERIFY(id != 0);
        QCOMPARE(model.Add("/music/song.wav"), EntryId(0));
        QCOMPARE(model.Add("/music/song.wav", "/music"), EntryId(0));
        QCOMPARE(model.Count(), 1);
        QCOMPARE(model.Find("/music/song.wav"), id);
        QCOMPARE(model.Find("/music/other.wav"), EntryId(0));
    }

    // The running batch's entries stay however they are asked to go; others may go meanwhile.
    void removeKeepsTheRunningBatchsEntries()
    {
        const QString in = Folder("remove-in");
        BatchModel model;
        const std::vector<EntryId> ids = AddAll(model, WriteWavs(in, {0.3, 0.3, 0.3}));
        BatchPlan plan = Plan(model, Conversion::ToMp3, Folder("remove-out"), 2);
        plan.items.pop_back();  // the last one stays out of the batch
        QSignalSpy finished(&model, &BatchModel::BatchFinished);
        QVERIFY(model.Start(std::move(plan)));
        // Running until BatchFinished reaches this thread, however quick the workers are.
        QVERIFY(model.Running());
        QCOMPARE(model.Remove({ids[0], ids[1]}), 0);
        QCOMPARE(model.Count(), 3);
        QCOMPARE(StatusOf(model, ids[2]), EntryStatus::Listed);
        QCOMPARE(model.Remove({ids[1], ids[2]}), 1);
        QCOMPARE(model.Row(ids[2]), -1);
        QCOMPARE(model.Row(ids[1]), 1);
        QVERIFY(!model.Start(Plan(model, Conversion::ToMp3, Folder("remove-out2"), 1)));  // one at a time
        QVERIFY(finished.wait(kBatchDeadline));
        QVERIFY(!model.Running());
        QCOMPARE(model.Counts().converted, 2);
        QCOMPARE(model.Remove({ids[0]}), 1);
        QCOMPARE(model.Row(ids[1]), 0);
    }

    // After the batch, a source goes only while its target is still the file its run wrote: one
    // replaced since keeps its source and its entry.
    void removingConvertedSourcesChecksTheirTargets()
    {
        const QString in = Folder("originals-in");
        const QString out = Folder("originals-out");
        const QStringList sources = WriteWavs(in, {0.5, 0.5});
        BatchModel model;
        const std::vector<EntryId> ids = AddAll(model, sources);
        QVERIFY(RunToTheEnd(model, Plan(model, Conversion::ToMp3, out, 2)));
        QCOMPARE(model.ConvertedSources().size(), size_t(2));
        const QString replaced = model.Entry(ids[1])->target;
        QVERIFY(QFile::remove(replaced));
        QVERIFY(WriteBytes(replaced, "another file since"));  // another size: another identity
        QVERIFY(platform::IdentityOf(replaced) != model.Entry(ids[1])->written);

        const std::vector<RemovalResult> results = model.RemoveConvertedSources(OriginalRemoval::Permanently);
        QCOMPARE(results.size(), size_t(2));
        for (size_t i = 0; i < results.size(); ++i) {
            const bool isReplaced = model.ConvertedSources()[i].source == sources[1];
            QCOMPARE(results[i].gone, !isReplaced);
            QCOMPARE(results[i].keptBecause.isEmpty(), !isReplaced);
        }
        QVERIFY(!QFile::exists(sources[0]));
        QVERIFY(QFile::exists(sources[1]));
        QCOMPARE(model.Count(), 1);
        QCOMPARE(model.Row(ids[0]), -1);
        QCOMPARE(model.Row(ids[1]), 0);
        QCOMPARE(model.Find(sources[1]), ids[1]);
        QCOMPARE(ReadBytes(replaced), QByteArray("another file since"));
    }

    // A source edited after its run read it (a tag written before the batch ended) stays, and its
    // row says why; the others go.
    void anEditedSourceIsKept()
    {
        const QString in = Folder("edited-in");
        const QStringList sources = WriteWavs(in, {0.5, 0.5});
        BatchModel model;
        const std::vector<EntryId> ids = AddAll(model, sources);
        QVERIFY(RunToTheEnd(model, Plan(model, Conversion::ToMp3, Folder("edited-out"), 2)));
        QCOMPARE(model.Counts().converted, 2);
        QFile edited(sources[1]);
        QVERIFY(edited.open(QIODevice::Append));
        QCOMPARE(edited.write(QByteArray("id3 \x04\0\0\0ID3\0", 12)), qint64(12));
        edited.close();
        const QByteArray editedBytes = ReadBytes(sources[1]);

        const std::vector<RemovalResult> results = model.RemoveConvertedSources(OriginalRemoval::Permanently);
        QCOMPARE(results.size(), size_t(2));
        QVERIFY(!QFile::exists(sources[0]));
        QCOMPARE(ReadBytes(sources[1]), editedBytes);
        QCOMPARE(model.Row(ids[0]), -1);
        const BatchEntry* kept = model.Entry(ids[1]);
        QVERIFY(kept);
        QVERIFY2(kept->keptBecause.contains("changed during the batch"), qPrintable(kept->keptBecause));
        QCOMPARE(KeptOriginalsText(results), QStringLiteral("kept 1 original: changed during the batch"));
    }

    void workerCount_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("expected");
        const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
        QTest::newRow("0: one per core") << 0 << std::min(cores, int(kMaxSimultaneousJobs));
        QTest::newRow("negative: as 0") << -3 << std::min(cores, int(kMaxSimultaneousJobs));
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("5") << 5 << 5;
        QTest::newRow("too many") << 1000 << int(kMaxSimultaneousJobs);
    }
    void workerCount()
    {
        QFETCH(int, stored);
        QFETCH(int, expected);
        QCOMPARE(WorkerCountFor(stored), expected);
    }

    void batchProgressWeighsBySize()
    {
        BatchProgress progress({100, 300, 0});
        QCOMPARE(progress.Percent(), 0);
        progress.SetPercent(1, 50);  // 150 of 401
        QCOMPARE(progress.Percent(), 37);
        progress.SetDone(0);
        progress.SetDone(0);  // once only
        QCOMPARE(progress.FilesDone(), 1);
        QCOMPARE(progress.Percent(), 62);
        QVERIFY(!progress.SecondsLeft(0.5));                // too early to tell
        QCOMPARE(*progress.SecondsLeft(10.0), int64_t(6));  // 0.626 done in 10 s
        progress.SetAllDone();
        QCOMPARE(progress.Percent(), 100);
        QCOMPARE(progress.FilesDone(), 3);
        BatchProgress one({1000});
        for (int p : {1, 57, 58, 99}) {  // one file: its own percent
            one.SetPercent(0, p);
            QCOMPARE(one.Percent(), p);
        }
    }

    void clockText_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0:00";
        QTest::newRow("70") << qint64(70) << "1:10";
        QTest::newRow("3723") << qint64(3723) << "1:02:03";
    }
    void clockText()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(ClockText(seconds), text);
    }
};

WENDRAKE_THREADED_TEST(BatchModelTest)
#include "batch_model_test.moc"
