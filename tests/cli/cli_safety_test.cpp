// wendrake-cli under signals, limits and unusual targets: the old target always survives and
// no temporary file stays behind.
#include "cli_process.h"

#include "support/audio.h"
#include "support/test_main.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <functional>

using namespace test;

namespace {

QString Folder()
{
    return TestHome() + "/cli-safety";
}

QString Path(const QString& name)
{
    return Folder() + "/" + name;
}

// Runs a shell line with the tool as $0; the working folder is the test's folder.
QProcess* Shell(const QString& line, QObject* parent)
{
    auto* p = new QProcess(parent);
    p->setWorkingDirectory(Folder());
    p->start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), line, QStringLiteral(WENDRAKE_CLI)});
    return p;
}

// The state letter of a process ('T' stopped, 'Z' ended), from /proc.
char ProcessState(qint64 pid)
{
    const QByteArray stat = ReadBytes(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype end = stat.lastIndexOf(')');
    return end >= 0 && end + 2 < stat.size() ? stat.at(end + 2) : '?';
}

bool Ended(qint64 pid)
{
    const char state = ProcessState(pid);
    return state == 'Z' || state == '?';
}

// Starts the tool and stops it (SIGSTOP) as soon as its temporary output exists, so that what is
// done to it next certainly meets a run in progress. A run that ended before it could be
// stopped is started again, after prepare() has laid out its files anew.
bool StartAndHoldMidRun(QProcess& p, const QStringList& arguments, const std::function<void()>& prepare)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        prepare();
        p.start(WENDRAKE_CLI, arguments);
        if (!p.waitForStarted(60000))
            return false;
        QElapsedTimer timer;
        timer.start();
        while (TemporaryOutputsIn(Folder()).isEmpty() && !Ended(p.processId())
               && timer.elapsed() < 60000)  // only bounds a hang
            QThread::msleep(1);
        ::kill(pid_t(p.processId()), SIGSTOP);
        while (ProcessState(p.processId()) != 'T' && !Ended(p.processId()) && timer.elapsed() < 60000)
            QThread::msleep(1);
        if (ProcessState(p.processId()) == 'T' && !TemporaryOutputsIn(Folder()).isEmpty())
            return true;
        ::kill(pid_t(p.processId()), SIGCONT);
        p.waitForFinished(60000);
        TakeTemporaryOutputsIn(Folder());
    }
    return false;
}

}  // namespace

class CliSafetyTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QDir(Folder()).removeRecursively();
        QVERIFY(QDir().mkpath(Folder()));
        // Long enough that a run is still going when the signal comes.
        QVERIFY(WriteBytes(Path("long.wav"), MakeWav(Tone(440, 44100, 2, 150.0))));
        QVERIFY(EncodeToMp3(Tone(440, 44100, 2, 150.0), Path("long.mp3"), PlainEncoderSettings()));
        QVERIFY(WriteBytes(Path("short.wav"), MakeWav(Tone(440, 22050, 1, 0.5))));
    }

    void cleanup() { QCOMPARE(TakeTemporaryOutputsIn(Folder()), QStringList()); }

    void signalMidRunKeepsTheOldTarget_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("signal");
        QTest::newRow("encode, SIGTERM") << "encode" << SIGTERM;
        QTest::newRow("encode, SIGINT") << "encode" << SIGINT;
        QTest::newRow("encode, SIGHUP") << "encode" << SIGHUP;
        QTest::newRow("decode, SIGTERM") << "decode" << SIGTERM;
    }
    void signalMidRunKeepsTheOldTarget()
    {
        QFETCH(QString, command);
        QFETCH(int, signal);
        const bool encode = command == "encode";
        const QString target = Path(encode ? "kept.mp3" : "kept.wav");
        QProcess p;
        QVERIFY2(StartAndHoldMidRun(p, {command, Path(encode ? "long.wav" : "long.mp3"), target},
                                    [&] { WriteBytes(target, "the user's earlier file"); }),
                 "no run could be caught while it wrote");
        ::kill(pid_t(p.processId()), signal);
        ::kill(pid_t(p.processId()), SIGCONT);  // the signal is taken as the run goes on
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);  // ended by the signal, as the parent must see
        QCOMPARE(ReadBytes(target), QByteArray("the user's earlier file"));
    }

    void fileSizeLimitFailsAndKeepsTheOldTarget()
    {
        QVERIFY(WriteBytes(Path("limited.wav"), "the user's earlier file"));
        std::unique_ptr<QProcess> p(Shell(R"(ulimit -f 64; exec "$0" decode long.mp3 limited.wav)", nullptr));
        QVERIFY(p->waitForFinished(60000));
        QCOMPARE(p->exitCode(), 1);
        QVERIFY(p->readAllStandardError().contains("File too large"));
        QCOMPARE(ReadBytes(Path("limited.wav")), QByteArray("the user's earlier file"));
    }

    void fullDiskSaysSo()
    {
        const QString disk = Path("small-disk");
        QVERIFY(QDir().mkpath(disk));
        if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=256k", "tmpfs", disk}) != 0)
            QSKIP("no tmpfs can be mounted here (needs root in a namespace that allows it)");
        QProcess p;
        p.start(WENDRAKE_CLI, {"decode", Path("long.mp3"), disk + "/full.wav"});
        const bool finished = p.waitForFinished(60000);
        const QByteArray err = p.readAllStandardError();
        const QStringList left = TemporaryOutputsIn(disk) + QDir(disk).entryList(QDir::Files);
        QProcess::execute("umount", {disk});
        QVERIFY(finished);
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(err.contains("No space left on device"), err.constData());
        QCOMPARE(left, QStringList());
    }

    // A FIFO as the source is refused at once, saying what it is, without opening it (which would
    // wait for a writer) and without any other line.
    void aFifoAsTheSourceIsRefused_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("target");
        QTest::newRow("decode") << "decode" << "fifo.wav";
        QTest::newRow("encode") << "encode" << "fifo.mp3";
    }
    void aFifoAsTheSourceIsRefused()
    {
        QFETCH(QString, command);
        QFETCH(QString, target);
        const QString fifo = Path("source.fifo");
        QFile::remove(fifo);
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const CliResult r = Cli({command, fifo, Path(target)});
        // Should the tool have opened it after all, it waits for a writer: one comes, and goes.
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.err, "wendrake-cli: Cannot convert " + QFile::encodeName(fifo) + ": it is not a regular file but a FIFO\n");
        QVERIFY(!QFile::exists(Path(target)));
        QFile::remove(fifo);
    }

    // What a run killed outright (SIGKILL) left in a folder is gone after the next run that writes
    // there, whether it makes a new file or edits a tag in place; any other name stays.
    void leftoversOfAKilledRunGoWithTheNext_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("decode") << QStringList{"decode", Path("left/tone.mp3"), Path("left/tone.wav")};
        QTest::newRow("convert") << QStringList{"convert", "--output-dir", Path("left"), Path("short.wav")};
        QTest::newRow("tag in place") << QStringList{"tag", Path("left/tone.mp3"), "--title", "T"};
    }
    void leftoversOfAKilledRunGoWithTheNext()
    {
        QFETCH(QStringList, args);
        QDir(Path("left")).removeRecursively();
        QVERIFY(QDir().mkpath(Path("left")));
        QCOMPARE(Cli({"encode", Path("short.wav"), Path("left/tone.mp3")}).exitCode, 0);
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        QVERIFY(child > 0);
        QCOMPARE(::waitpid(child, nullptr, 0), child);
        const QString left = ".tone.mp3.wendrake-" + QString::number(child, 16) + "-0.part";
        const QString other = left + ".mine";
        QVERIFY(WriteBytes(Path("left/" + left), QByteArray(100000, 'x')));
        QVERIFY(WriteBytes(Path("left/" + other), "not ours"));
        const CliResult r = Cli(args);
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QVERIFY(!QFile::exists(Path("left/" + left)));
        QCOMPARE(ReadBytes(Path("left/" + other)), QByteArray("not ours"));
    }

    void dashMeansStandardOutput()
    {
        QProcess encode;
        encode.start(WENDRAKE_CLI, {"encode", Path("short.wav"), "-"});
        QVERIFY(encode.waitForFinished(60000));
        QCOMPARE(encode.exitCode(), 0);
        QVERIFY(WriteBytes(Path("piped.mp3"), encode.readAllStandardOutput()));
        QVERIFY(std::abs(double(DecodeMp3(Path("piped.mp3")).Frames()) / 22050 - 0.5) < 0.1);

        QProcess decode;
        decode.start(WENDRAKE_CLI, {"decode", Path("piped.mp3"), "-"});
        QVERIFY(decode.waitForFinished(60000));
        QCOMPARE(decode.exitCode(), 0);
        const QByteArray piped = decode.readAllStandardOutput();
        QProcess toFile;
        toFile.start(WENDRAKE_CLI, {"decode", Path("piped.mp3"), Path("piped.wav")});
        QVERIFY(toFile.waitForFinished(60000));
        QCOMPARE(piped, ReadBytes(Path("piped.wav")));  // the same bytes, no diagnostic line among them
    }

    void doubleDashEndsTheOptions()
    {
        QVERIFY(QFile::copy(Path("short.wav"), Path("-dash.wav")));
        std::unique_ptr<QProcess> p(Shell(R"(exec "$0" encode -- -dash.wav -dash.mp3)", nullptr));
        QVERIFY(p->waitForFinished(60000));
        QCOMPARE(p->exitCode(), 0);
        QVERIFY(QFile::exists(Path("-dash.mp3")));
    }

    void nameThatIsNotUtf8IsReportedAsSuch()
    {
        const QByteArray raw = QFile::encodeName(Folder()) + "/\xff\xfe.wav";
        const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        std::unique_ptr<QProcess> p(Shell(R"sh(exec "$0" length "$(printf '\377\376.wav')")sh", nullptr));
        QVERIFY(p->waitForFinished(60000));
        ::unlink(raw.constData());
        QCOMPARE(p->exitCode(), 1);
        const QByteArray err = p->readAllStandardError();
        QVERIFY2(err.contains("cannot be handled") && !err.contains("No such file"), err.constData());
    }
};

WENDRAKE_THREADED_TEST(CliSafetyTest)
#include "cli_safety_test.moc"
