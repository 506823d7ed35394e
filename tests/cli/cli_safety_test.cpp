// wendrake-cli under signals, limits and unusual targets: the old target always survives and
// no temporary file stays behind.
#include "support/audio.h"
#include "support/test_main.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <unistd.h>
#include <csignal>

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
        QVERIFY(EncodeToMp3(Tone(440, 44100, 2, 150.0), Path("long.mp3"), DefaultEncoderConfig()));
        QVERIFY(WriteBytes(Path("short.wav"), MakeWav(Tone(440, 22050, 1, 0.5))));
    }

    void cleanup() { QCOMPARE(TemporaryOutputsIn(Folder()), QStringList()); }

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
        QVERIFY(WriteBytes(target, "the user's earlier file"));
        QProcess p;
        p.start(WENDRAKE_CLI, {command, Path(encode ? "long.wav" : "long.mp3"), target});
        QVERIFY(p.waitForStarted());
        QElapsedTimer timer;
        timer.start();
        while (TemporaryOutputsIn(Folder()).isEmpty() && p.state() == QProcess::Running
               && timer.elapsed() < 20000)
            QThread::msleep(5);
        QVERIFY2(p.state() == QProcess::Running, "the run ended before it could be interrupted");
        QVERIFY(!TemporaryOutputsIn(Folder()).isEmpty());
        ::kill(pid_t(p.processId()), signal);
        QVERIFY(p.waitForFinished(20000));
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

WENDRAKE_TEST(CliSafetyTest)
#include "cli_safety_test.moc"
