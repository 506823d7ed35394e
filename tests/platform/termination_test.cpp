#include "support/audio.h"
#include "support/test_main.h"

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
        QVERIFY(probe.waitForReadyRead(20000));
        QCOMPARE(probe.readLine().trimmed(), QByteArray("playing"));
        QTest::qWait(300);  // playback under way
        probe.terminate();
        QVERIFY2(probe.waitForFinished(20000), "SIGTERM did not end the program");
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe.exitCode(), 0);
    }
};

WENDRAKE_TEST(TerminationTest)
#include "termination_test.moc"
