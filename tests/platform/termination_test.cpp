#include "support/audio.h"
#include "support/test_main.h"

#include <QDir>
#include <QProcess>
#include <QTest>

#include <csignal>

using namespace test;

class TerminationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The audio library installs signal handlers of its own when it starts unless told not to;
    // then a logout's SIGTERM would no longer close the program.
    void sigtermAfterPlaybackReachesTheProgram()
    {
        const QString wav = TestHome() + "/probe.wav";
        QVERIFY(WriteBytes(wav, MakeWav(Tone(440, 22050, 2, 30.0))));
        QProcess probe;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("SDL_AUDIODRIVER", "dummy");
        probe.setProcessEnvironment(environment);
        probe.start(TERMINATION_PROBE, {wav});
        QVERIFY(probe.waitForReadyRead(60000));
        QCOMPARE(probe.readLine().trimmed(), QByteArray("playing"));  // the audio library has started
        probe.terminate();
        QVERIFY2(probe.waitForFinished(60000), "SIGTERM did not end the program");
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe.exitCode(), 0);
    }

    // Threads in the probe make and drop temporary files without pause; whenever the signal
    // lands, even between a file's creation and the moment it is known, nothing may stay.
    void signalAtATemporaryFilesBirthLeavesNothing_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }
    void signalAtATemporaryFilesBirthLeavesNothing()
    {
        QFETCH(int, signal);
        const QString folder = TestHome() + "/churn";
        for (int round = 0; round < 100; ++round) {
            QDir(folder).removeRecursively();
            QVERIFY(QDir().mkpath(folder));
            QProcess probe;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("TMPDIR", folder);  // scratch files too would be left here
            probe.setProcessEnvironment(environment);
            probe.start(OUTPUT_CHURN_PROBE, {folder});
            QVERIFY(probe.waitForReadyRead(30000));
            QCOMPARE(probe.readLine().trimmed(), QByteArray("ready"));
            ::kill(pid_t(probe.processId()), signal);
            QVERIFY2(probe.waitForFinished(30000), "the signal did not end the program");
            QCOMPARE(probe.exitStatus(), QProcess::CrashExit);
            const QStringList left = TemporaryOutputsIn(folder);
            QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("round %1 left %2").arg(round).arg(left.join(", "))));
        }
    }
};

WENDRAKE_THREADED_TEST(TerminationTest)
#include "termination_test.moc"
