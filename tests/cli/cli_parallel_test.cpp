// The README's recipe for a library spread over several machines: GNU parallel hands each
// folder to wendrake-cli convert on one of the hosts. Here the hosts are this machine, reached
// through a stand-in for ssh, so the recipe runs as written without a network.
#include "support/audio.h"
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace test;

namespace {

QString Root()
{
    return TestHome() + "/cli-parallel";
}

// Drops ssh's options and the host, then runs the command here as a remote shell would, noting
// which host it was sent to.
const char kSshStandIn[] = R"(#!/bin/sh
while [ $# -gt 0 ]; do case "$1" in -*) shift ;; *) echo "$1" >> "$(dirname "$0")/hosts.log"; shift; break ;; esac; done
[ "$1" = "--" ] && shift
exec sh -c "$*"
)";


}  // namespace

class CliParallelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void libraryConvertsOverSeveralHosts()
    {
        const QString parallel = QStandardPaths::findExecutable(QStringLiteral("parallel"));
        if (parallel.isEmpty())
            QSKIP("GNU parallel is not installed (scripts/setup installs it)");
        QDir(Root()).removeRecursively();
        const QByteArray wav = MakeWav(Tone(440, 22050, 1, 0.3));
        const QStringList albums = {"First Album", "Second", "Third's"};
        for (const QString& album : albums)
            for (const char* song : {"one.wav", "two.wav"}) {
                QVERIFY(QDir().mkpath(Root() + "/music/" + album));
                QVERIFY(WriteBytes(Root() + "/music/" + album + "/" + song, wav));
            }
        const QString ssh = Root() + "/ssh";
        QVERIFY(WriteBytes(ssh, kSshStandIn));
        QVERIFY(QFile::setPermissions(ssh, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        // The recipe: one folder a job, its tree kept below its own output folder.
        const QString recipe =
            QStringLiteral("find \"$MUSIC\" -mindepth 1 -maxdepth 1 -type d -print0 | "
                           "parallel -0 --ssh \"$SSH\" -S 1/host1,1/host2 "
                           "\"$CLI\" convert --to mp3 --output-dir \"$OUT\"/{/} {}");
        QProcess shell;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("MUSIC", Root() + "/music");
        env.insert("OUT", Root() + "/mp3");
        env.insert("SSH", ssh);
        env.insert("CLI", QStringLiteral(WENDRAKE_CLI));
        env.insert("HOME", TestHome());  // parallel keeps its notes below HOME
        // parallel quotes the remote command for the shell it finds in SHELL; with none set (as
        // under CI) it guesses, and the job it sends runs nothing yet reports success.
        env.insert("SHELL", "/bin/sh");
        shell.setProcessEnvironment(env);
        shell.start("sh", {"-c", recipe});
        QVERIFY(shell.waitForFinished(300000));
        QVERIFY2(shell.exitCode() == 0, shell.readAllStandardError().constData());

        QStringList expected;
        for (const QString& album : albums)
            expected << album + "/one.mp3" << album + "/two.mp3";
        expected.sort();
        QCOMPARE(FilesBelow(Root() + "/mp3"), expected);
        QFile hosts(Root() + "/hosts.log");
        QVERIFY(hosts.open(QIODevice::ReadOnly));
        const QByteArray sentTo = hosts.readAll();
        QVERIFY2(sentTo.contains("host1") && sentTo.contains("host2"), sentTo.constData());
    }
};

WENDRAKE_THREADED_TEST(CliParallelTest)
#include "cli_parallel_test.moc"
