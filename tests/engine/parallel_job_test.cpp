// Batches run by several workers: the same files as one at a time, runs that really overlap,
// failures and questions that stay their file's own, and a cancel that keeps what was finished.
#include "engine/batch_job.h"
#include "engine/batch_progress.h"
#include "engine/job_messages.h"
#include "support/audio.h"
#include "support/test_main.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <sys/stat.h>

#include <thread>

using namespace test;

namespace {

// Collects what a job posts, in the order it arrives.
class Recorder : public QObject {
public:
    // One recorded event. The row is the entry number that Snapshot gave the source, so a test can
    // tell which file an event belongs to even when the events of two workers mix.
    struct Seen {
        int message;
        int row;
        bool ok;
        QString target;
    };
    std::vector<Seen> seen;
    bool complete = false;
    // Stays -1 until the completion event arrives, so a run that never completed cannot pass for
    // one with no successes.
    int successes = -1;

    // The job's events reach the recorder through the Qt event loop, so they are recorded while a
    // test waits with qWait or QTRY_VERIFY_WITH_TIMEOUT and not while it blocks.
    bool event(QEvent* e) override
    {
        const int type = int(e->type());
        if (type != WM_JOB_FILE_START && type != WM_JOB_FILE_DONE && type != WM_JOB_COMPLETE
            && type != WM_JOB_PROGRESS)
            return QObject::event(e);
        // This cast is valid only because the check above has let through just the four job
        // message types; other events go to QObject and are not JobEvents.
        const auto* job = static_cast<JobEvent*>(e);
        // Progress is accepted but not stored. How often it comes depends on timing, and
        // runsReallyOverlap counts on an exact number of stored events.
        if (type == WM_JOB_PROGRESS)
            return true;
        seen.push_back({type, job->InputRow(), job->Ok(), job->Target()});
        if (type == WM_JOB_COMPLETE) {
            complete = true;
            successes = job->Successes();
        }
        return true;
    }
    // Counts stored events only, so asking for WM_JOB_PROGRESS gives 0.
    int Count(int message) const
    {
        return int(
            std::count_if(seen.begin(), seen.end(), [&](const Seen& s) { return s.message == message; }));
    }
};

// Returns an empty folder, deleting whatever an earlier run left there. A second call with the
// same name wipes the first one's files, so each test uses names of its own.
QString Folder(const QString& name)
{
    const QString path = TestHome() + "/parallel/" + name;
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

// Builds a job that writes to a folder without asking about existing files. A source's row is its
// index in the list, so inserting a source at index 1 makes it row 1 and moves the later ones up.
JobSnapshot Snapshot(JobKind kind, const QStringList& sources, const QString& out, int workers)
{
    JobSnapshot snapshot;
    snapshot.kind = kind;
    for (int i = 0; i < sources.size(); ++i)
        snapshot.entries.push_back({i, sources[i]});
    snapshot.options.SetOutputOpt(kOutputToFolder);
    snapshot.options.SetOutputPath(out);
    snapshot.options.SetPromptForOverwrite(0);
    snapshot.config = DefaultEncoderConfig();
    snapshot.workers = workers;
    return snapshot;
}

// Runs one job and waits for its completion event, giving up with false after 120 seconds. The
// runner is local and the recorder is the caller's, so the recorder outlives the job that posts to
// it. Without an ask function each overwrite question is answered yes.
bool RunToTheEnd(Recorder& recorder, JobSnapshot snapshot, JobRunner::AskOverwrite ask = {})
{
    JobRunner job(
        &recorder, std::move(snapshot), ask ? ask : [](const QString&) { return true; });
    QElapsedTimer clock;
    clock.start();
    // qWait handles events while it waits; a plain sleep here would never let the completion event
    // in.
    while (!recorder.complete && clock.elapsed() < 120000)
        QTest::qWait(10);
    return recorder.complete;
}

// File i holds a tone of 220 * (i + 1) Hz, so song0 is at 220 Hz and song1 at 440 Hz. Different
// contents let a byte comparison catch outputs that were swapped between names.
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

}  // namespace

class ParallelJobTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void twoWorkersWriteTheSameFilesAsOne_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("wav to mp3") << int(kJobWavToMp3);
        QTest::newRow("mp3 to wav") << int(kJobMp3ToWav);
    }
    // Runs the same seven sources with one worker and with two, then compares the two folders by
    // name and by bytes.
    void twoWorkersWriteTheSameFilesAsOne()
    {
        QFETCH(int, kind);
        const QString in = Folder("same-in");
        QStringList sources = WriteWavs(in, {1.5, 0.3, 2.0, 0.1, 0.8, 1.1});
        sources << sources[1];  // the same name twice: "song1 (2)" whatever the order of finishing
        // The MP3 sources are made from the six distinct WAVs, written beside them in the input
        // folder. The renaming then covers all seven entries, so the repeated one points to
        // song1.mp3 as well.
        if (kind == kJobMp3ToWav) {
            Recorder encoded;
            QVERIFY(RunToTheEnd(encoded, Snapshot(kJobWavToMp3, sources.mid(0, 6), in, 2)));
            for (QString& source : sources)
                source.replace(".wav", ".mp3");
        }
        Recorder one;
        Recorder two;
        const QString outOne = Folder("same-1");
        const QString outTwo = Folder("same-2");
        QVERIFY(RunToTheEnd(one, Snapshot(JobKind(kind), sources, outOne, 1)));
        QVERIFY(RunToTheEnd(two, Snapshot(JobKind(kind), sources, outTwo, 2)));
        QCOMPARE(one.successes, 7);
        QCOMPARE(two.successes, 7);
        // Hidden files are listed too, so a leftover dot file would raise the count above 7. QDir
        // sorts by name by default, which makes the two lists comparable whatever the order of
        // finishing.
        const QStringList names = QDir(outOne).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(names.size(), 7);
        QCOMPARE(QDir(outTwo).entryList(QDir::Files | QDir::Hidden), names);
        for (const QString& name : names)
            QVERIFY2(ReadBytes(outOne + "/" + name) == ReadBytes(outTwo + "/" + name), qPrintable(name));
        QVERIFY(names.contains(kind == kJobWavToMp3 ? "song1 (2).mp3" : "song1 (2).wav"));
    }

    // Observed, not assumed: both files are started before either is done.
    void runsReallyOverlap()
    {
        const QString in = Folder("overlap-in");
        Recorder recorder;
        QVERIFY(RunToTheEnd(recorder,
                            Snapshot(kJobWavToMp3, WriteWavs(in, {6.0, 6.0}), Folder("overlap-out"), 2)));
        // Five events are two starts, two ends and one completion; progress is not stored.
        QCOMPARE(recorder.seen.size(), size_t(5));
        // With two starts in the first two places, neither file can have ended before the other
        // began. Six seconds of audio each keeps the first from being done before the second
        // starts.
        QCOMPARE(recorder.seen[0].message, int(WM_JOB_FILE_START));
        QCOMPARE(recorder.seen[1].message, int(WM_JOB_FILE_START));
        QCOMPARE(recorder.seen[0].row, 0);  // started in row order
        QCOMPARE(recorder.seen[1].row, 1);
        QCOMPARE(recorder.seen[4].message, int(WM_JOB_COMPLETE));
    }

    // Puts an unreadable file between good ones and checks that the others still come out whole.
    void failureIsThatFilesAlone()
    {
        const QString in = Folder("failure-in");
        QStringList sources = WriteWavs(in, {1.0, 1.0, 1.0});
        // The 16 characters repeated 50 times make 800 bytes that begin as a WAV file does but
        // carry no usable audio.
        QVERIFY(WriteBytes(in + "/broken.wav", QByteArray("RIFF....WAVEjunk").repeated(50)));
        // The broken file becomes row 1, so song1 moves to row 2 and song2 to row 3. The check
        // below therefore expects success for each row but 1.
        sources.insert(1, in + "/broken.wav");
        const QString out = Folder("failure-out");
        Recorder recorder;
        QVERIFY(RunToTheEnd(recorder, Snapshot(kJobWavToMp3, sources, out, 2)));
        QCOMPARE(recorder.successes, 3);
        for (const Recorder::Seen& s : recorder.seen)
            if (s.message == WM_JOB_FILE_DONE)
                QCOMPARE(s.ok, s.row != 1);
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"song0.mp3", "song1.mp3", "song2.mp3"}));
        // The tolerance of 0.1 s, 4410 frames at 44100 Hz, leaves room for the silence an MP3
        // encoder adds at the ends, yet a clearly cut file still fails.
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
        // Nothing in this test ever opens the FIFO for writing, so a blocking open for reading
        // would not return.
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        sources.insert(1, fifo);
        Recorder recorder;
        QVERIFY(RunToTheEnd(recorder, Snapshot(kJobWavToMp3, sources, Folder("fifo-out"), 2)));
        QCOMPARE(recorder.successes, 2);
        for (const Recorder::Seen& s : recorder.seen)
            if (s.message == WM_JOB_FILE_DONE)
                QCOMPARE(s.ok, s.row != 1);
    }

    // Cancel leaves the finished targets and every source, and nothing half written.
    void cancelKeepsWhatWasFinished()
    {
        const QString in = Folder("cancel-in");
        // The long files take the workers far longer than the test takes to react to the first.
        const QStringList sources = WriteWavs(in, {0.2, 150.0, 150.0, 150.0, 150.0});
        const QString out = Folder("cancel-out");
        Recorder recorder;
        // The runner is built here and not through RunToTheEnd because the test has to call Cancel
        // in the middle of the run. It is declared after the recorder, so it is destroyed first.
        JobRunner job(&recorder, Snapshot(kJobWavToMp3, sources, out, 2),
                      [](const QString&) { return true; });
        // At least one end must be recorded before the cancel, or there would be no finished
        // target to keep.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.Count(WM_JOB_FILE_DONE) >= 1, 60000);
        job.Cancel();
        QTRY_VERIFY_WITH_TIMEOUT(recorder.complete, 60000);  // only bounds a hang
        job.Join();
        QStringList finished;
        for (const Recorder::Seen& s : recorder.seen)
            if (s.message == WM_JOB_FILE_DONE && s.ok)
                finished << QFileInfo(s.target).fileName();
        QVERIFY(finished.contains("song0.mp3"));
        // Fewer than five finished files shows that the cancel really cut the run short.
        QVERIFY(finished.size() < 5);
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), finished);  // no partial, no temporary
        for (const QString& source : sources)
            QVERIFY(QFile::exists(source));
    }

    // Questions come one at a time, and a worker waiting for its answer holds no other file back.
    void overwriteQuestionsOneAtATime()
    {
        const QString in = Folder("ask-in");
        const QStringList sources = WriteWavs(in, {0.5, 0.5, 0.5, 0.5});
        const QString out = Folder("ask-out");
        // Only the first two targets exist beforehand, so four files lead to two questions.
        for (const char* name : {"song0.mp3", "song1.mp3"})
            QVERIFY(WriteBytes(out + "/" + name, "old"));
        JobSnapshot snapshot = Snapshot(kJobWavToMp3, sources, out, 2);
        snapshot.options.SetPromptForOverwrite(1);
        // The counters are atomic because the answer function can run on the workers' threads
        // while the test thread waits in the event loop.
        std::atomic_int asking{0};
        std::atomic_int mostAtOnce{0};
        std::atomic_int asked{0};
        Recorder recorder;
        QVERIFY(RunToTheEnd(recorder, std::move(snapshot), [&](const QString& target) {
            mostAtOnce = std::max(mostAtOnce.load(), ++asking);
            ++asked;
            // Held open a while, so that a second question, were one let through, would overlap
            // this one; nothing waits on the time, and a right answer never depends on it.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            --asking;
            return target.endsWith("song0.mp3");  // replace the first, keep the second
        }));
        QCOMPARE(asked.load(), 2);
        QCOMPARE(mostAtOnce.load(), 1);
        // The file whose overwrite was refused is not counted as a success: four sources less
        // song1 leave 3.
        QCOMPARE(recorder.successes, 3);
        QVERIFY(ReadBytes(out + "/song0.mp3") != "old");
        QCOMPARE(ReadBytes(out + "/song1.mp3"), QByteArray("old"));
        QVERIFY(QFile::exists(out + "/song2.mp3") && QFile::exists(out + "/song3.mp3"));
    }

    void workerCount_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("expected");
        // hardware_concurrency may return 0 when the number is unknown; the lower bound of 1 keeps
        // the expected count usable then.
        const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
        QTest::newRow("0: one per core") << 0 << std::min(cores, int(kMaxSimultaneousJobs));
        QTest::newRow("negative: as 0") << -3 << std::min(cores, int(kMaxSimultaneousJobs));
        QTest::newRow("1") << 1 << 1;
        // The expected count is 5 on any machine, so an explicit number is not cut down to the
        // number of cores.
        QTest::newRow("5") << 5 << 5;
        QTest::newRow("too many") << 1000 << int(kMaxSimultaneousJobs);
    }
    void workerCount()
    {
        QFETCH(int, stored);
        QFETCH(int, expected);
        QCOMPARE(WorkerCountFor(stored), expected);
    }

    // Half of the 300 is 150, about 37 percent of the whole; with the first file's 100 done it is
    // 250, about 62 percent. Fractions are dropped, not rounded up.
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
        // The estimate is an optional value, empty here. After 10 seconds with about 62 percent
        // done, the remaining 38 percent take about 6 more.
        QVERIFY(!progress.SecondsLeft(0.5));                // too early to tell
        QCOMPARE(*progress.SecondsLeft(10.0), int64_t(6));  // 0.626 done in 10 s
        progress.SetAllDone();
        QCOMPARE(progress.Percent(), 100);
        QCOMPARE(progress.FilesDone(), 3);
        BatchProgress one({1000});
        // 57 and 58 are values where dividing by 100 and multiplying back in floating point lands
        // just below the whole number, so a careless truncation would show 56 and 57.
        for (int p : {1, 57, 58, 99}) {  // one file: its own percent
            one.SetPercent(0, p);
            QCOMPARE(one.Percent(), p);
        }
    }

    // 3723 seconds are 3600 + 120 + 3. The leading part has no padding, while the minutes take two
    // digits once there is an hour before them.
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

// The class uses Q_OBJECT inside a .cpp file, so its moc output has to be included after it; keep
// that include when tests are moved.
WENDRAKE_TEST(ParallelJobTest)
#include "parallel_job_test.moc"
