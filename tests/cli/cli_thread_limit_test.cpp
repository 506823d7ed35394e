// A run that finds no thread to be had (its user at the system's limit of tasks) goes on with the
// threads it has: decoding ahead of the encoder, encoding a long source in parts and a batch's
// workers each fall back to the thread that asked, and write what an unlimited run writes. The
// tool runs as a user of its own under `prlimit --nproc`, so only root can arrange it.
#include "support/audio.h"
#include "support/test_main.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace test;

namespace {

struct Limited {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

}  // namespace

class CliThreadLimitTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("only root can run the tool as another user under a limit of tasks");
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        // The sanitizers' runtimes start threads of their own (the leak check at exit, the race
        // detector's background thread), which a limit of one or two tasks refuses.
        QSKIP("a sanitizer's runtime needs threads of its own");
#endif
        m_setpriv = QStandardPaths::findExecutable("setpriv");
        m_prlimit = QStandardPaths::findExecutable("prlimit");
        if (m_setpriv.isEmpty() || m_prlimit.isEmpty())
            QSKIP("setpriv and prlimit (util-linux) are not installed");
        // Everyone may write here: the tool runs as a user that owns nothing.
        QVERIFY(m_folder.isValid());
        QVERIFY(QFile::setPermissions(m_folder.path(), QFileDevice::Permissions(0x7777)));
        QVERIFY(WriteSoundFile(Path("short.flac"), Tone(523, 44100, 2, 4.0), SoundFileKind::Flac16));
        QVERIFY(WriteSoundFile(Path("long.flac"), Tone(330, 44100, 2, 12.0), SoundFileKind::Flac16));
        for (const char* name : {"short.flac", "long.flac"})
            QVERIFY(QFile::setPermissions(Path(name), QFileDevice::Permissions(0x6666)));
        // The tool is run from a copy here: a build in a folder private to root (a checkout in
        // /root) could not be run by that user. It links no library of the build's own.
        m_tool = Path("wendrake-cli");
        QVERIFY(QFile::copy(QStringLiteral(WENDRAKE_CLI), m_tool));
        QVERIFY(QFile::setPermissions(m_tool, QFileDevice::Permissions(0x7555)));
        // Where /tmp lets nothing run (mounted noexec), there is nowhere to run it from.
        if (const Limited probe = Run({"help"}, 64); probe.exitCode != 0)
            QSKIP(qPrintable("the tool cannot be run as another user: " + probe.err));
    }

    void theRunGoesOnWithTheThreadsItHas_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("batch");
        QTest::addColumn<int>("tasks");
        // One task: the tool's own thread, and no other.
        QTest::newRow("decoded ahead of the encoder") << "short.flac" << false << 1;
        QTest::newRow("encoded in parts") << "long.flac" << false << 1;
        // Two: the batch's own thread starts, its workers and syncer do not.
        QTest::newRow("a batch's workers") << "long.flac" << true << 2;
    }
    void theRunGoesOnWithTheThreadsItHas()
    {
        QFETCH(QString, source);
        QFETCH(bool, batch);
        QFETCH(int, tasks);
        const QString free = Path(QStringLiteral("free-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
        const QString held = Path(QStringLiteral("held-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
        const auto args = [&](const QString& out) {
            return batch ? QStringList{"convert", "--jobs", "2", "--to", "mp3", "--output-dir", out, Path(source)}
                         : QStringList{"encode", Path(source), out + ".mp3"};
        };
        const Limited unlimited = Run(args(free), 0);
        QVERIFY2(unlimited.exitCode == 0, unlimited.err.constData());
        const Limited limited = Run(args(held), tasks);
        QVERIFY2(limited.exitCode == 0, limited.err.constData());
        const QString name = batch ? "/" + QFileInfo(source).completeBaseName() + ".mp3" : ".mp3";
        const QByteArray expected = ReadBytes(free + name);
        QVERIFY(expected.size() > 10000);
        QVERIFY(ReadBytes(held + name) == expected);
    }

    // With no thread at all to be had, not even the batch's own: each file fails saying so,
    // and the tool ends with a failure instead of aborting.
    void aBatchWithNoThreadFailsItsFiles()
    {
        const Limited limited = Run({"convert", "--to", "mp3", "--output-dir", Path("none"), Path("short.flac")}, 1);
        QVERIFY2(limited.exitCode == 1, limited.err.constData());
        QCOMPARE(limited.out, QByteArray("0 converted, 1 failed, 0 skipped\n"));
        QVERIFY2(limited.err.contains(Path("short.flac").toUtf8() + ": no thread could be started to convert it ("),
                 limited.err.constData());
        QVERIFY(!QFileInfo::exists(Path("none/short.mp3")));
    }

private:
    QString Path(const QString& name) const { return m_folder.path() + "/" + name; }

    // Runs the tool as a user of this process's own (none other runs as it, so the limit counts
    // this run's tasks alone), at most tasks tasks at once; 0: as that user, without a limit.
    Limited Run(const QStringList& args, int tasks) const
    {
        const QString uid = QString::number(60000 + ::getpid() % 5000);
        QStringList command{"--reuid=" + uid, "--regid=" + uid, "--clear-groups"};
        if (tasks > 0)
            command << m_prlimit << QStringLiteral("--nproc=%1:%1").arg(tasks);
        command << m_tool << args;
        QProcess p;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", m_folder.path());
        environment.insert("XDG_CONFIG_HOME", Path("config"));
        environment.insert("XDG_DATA_HOME", Path("data"));
        p.setProcessEnvironment(environment);
        p.start(m_setpriv, command);
        Limited result;
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
            return result;
        result.exitCode = p.exitCode();
        result.out = p.readAllStandardOutput();
        result.err = p.readAllStandardError();
        return result;
    }

    // In /tmp itself: the test's own temporary folder is private to root, and the other user
    // could not reach into it.
    QTemporaryDir m_folder{QStringLiteral("/tmp/wendrake-limit-XXXXXX")};
    QString m_setpriv;
    QString m_prlimit;
    QString m_tool;  // the copy that is run
};

WENDRAKE_THREADED_TEST(CliThreadLimitTest)
#include "cli_thread_limit_test.moc"
