// Where an output's bytes go: a regular file, wherever it lies, is replaced only by a complete
// one; what is no regular file is written as it is.
#include "core/io/output_file.h"
#include "core/io/temporary_files.h"
#include "support/audio.h"
#include "support/test_main.h"

#include <QDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

class OutputFileTest : public QObject {
    Q_OBJECT

private:
    // /dev/shm is an ordinary file system mounted below /dev; the test home is not.
    static QString ShmFolder() { return QStringLiteral("/dev/shm/wendrake-test-%1").arg(::getpid()); }

private Q_SLOTS:
    // Runs once after the last test. The folder lies outside the test home, so it is removed here;
    // the process id in its name keeps test runs at the same time apart.
    void cleanupTestCase() { QDir(ShmFolder()).removeRecursively(); }

    void regularFileIsReplacedOnlyWhenComplete_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("home") << test::TestHome() + "/out";
        // A path below /dev that must still be treated as a regular file: a test on the prefix
        // alone would write straight into the target.
        QTest::newRow("/dev/shm") << ShmFolder();
    }
    void regularFileIsReplacedOnlyWhenComplete()
    {
        QFETCH(QString, folder);
        if (!QDir().mkpath(folder))
            QSKIP("no such folder here");
        const QString target = folder + "/song.wav";
        QVERIFY(test::WriteBytes(target, "the user's earlier file"));
        {
            OutputFile out;
            QVERIFY2(out.Open(target), qPrintable(out.ErrorText()));
            // The differing path shows that the bytes go to a file beside the user's, which
            // therefore reads back unchanged after the write of "half".
            QVERIFY(out.WritePath() != target);
            QVERIFY(out.Seekable());
            QVERIFY(out.Write("half", 4));
            QCOMPARE(test::ReadBytes(target), QByteArray("the user's earlier file"));
        }  // dropped without Commit(), as a failed run does
        QCOMPARE(test::ReadBytes(target), QByteArray("the user's earlier file"));
        QCOMPARE(test::TemporaryOutputsIn(folder), QStringList());

        // This object is still alive when the target is read, so it is Commit() that puts the new
        // bytes in place and leaves no temporary file, not the destructor.
        OutputFile out;
        QVERIFY(out.Open(target));
        QVERIFY(out.Write("new", 3));
        QVERIFY(out.Commit());
        QCOMPARE(test::ReadBytes(target), QByteArray("new"));
        QCOMPARE(test::TemporaryOutputsIn(folder), QStringList());
    }

    // A run killed by SIGKILL leaves its hidden temporary file; the next output written into that
    // folder removes it, and nothing else: not a file whose writer still holds it (on another
    // machine that shares the folder), nor one of a living process, nor any other name or kind.
    void whatAKilledRunLeftIsRemoved()
    {
        const QString folder = test::TestHome() + "/leftovers";
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        QVERIFY(child > 0);
        QCOMPARE(::waitpid(child, nullptr, 0), child);
        const QString dead = QString::number(child, 16);
        const QString left = ".song.mp3.wendrake-" + dead + "-0.part";
        const QString held = ".held.mp3.wendrake-" + dead + "-1.part";
        const QStringList others{
            ".mine.mp3.wendrake-" + QString::number(::getpid(), 16) + "-7.part",
            ".init.mp3.wendrake-1-0.part",  // a process that lives
            "song.mp3.wendrake-" + dead + "-0.part",
            ".song.mp3.wendrake-" + dead + "-0.part.bak",
            ".song.mp3.wendrake-" + dead + "-0x.part",
            ".song.mp3.wendrake--0.part",
        };
        for (const QString& name : QStringList{left, held} + others)
            QVERIFY(test::WriteBytes(folder + "/" + name, "half an output"));
        const QString likeAFolder = ".dir.wendrake-" + dead + "-2.part";
        const QString likeALink = ".link.mp3.wendrake-" + dead + "-3.part";
        QVERIFY(QDir().mkdir(folder + "/" + likeAFolder));
        QVERIFY(QFile::link(folder + "/song.mp3.wendrake-" + dead + "-0.part", folder + "/" + likeALink));
        // Its writer's lock, as one running elsewhere holds it.
        const int writer = ::open(QFile::encodeName(folder + "/" + held).constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(writer >= 0);
        QCOMPARE(::flock(writer, LOCK_EX | LOCK_NB), 0);

        OutputFile out;
        QVERIFY2(out.Open(folder + "/new.mp3"), qPrintable(out.ErrorText()));
        QVERIFY(out.Write("new", 3));
        QVERIFY(out.Commit());
        ::close(writer);

        QStringList expected = QStringList{held, "new.mp3", likeAFolder, likeALink} + others;
        expected.sort();
        QStringList found = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        found.sort();
        QCOMPARE(found, expected);
        // Let go of now, it is abandoned too; and asked again, the other names stay.
        QCOMPARE(RemoveAbandonedTemporaryFiles(folder), 1);
        QVERIFY(!QFile::exists(folder + "/" + held));
        QCOMPARE(RemoveAbandonedTemporaryFiles(folder), 0);
    }

    // Closed so that tags can be written into it by name, the output is still this run's: its
    // lock stays (no later run, here or on a machine sharing the folder, takes it for a killed
    // run's leftover) and what was written by name is what Commit() puts in place.
    void closedOutputIsHeldUntilCommitted()
    {
        const QString target = test::TestHome() + "/tagged.flac";
        QVERIFY(test::WriteBytes(target, "the user's earlier file"));
        OutputFile out;
        QVERIFY2(out.Open(target), qPrintable(out.ErrorText()));
        QVERIFY(out.Write("audio", 5));
        QVERIFY(out.Close());
        const QString written = out.WritePath();
        {
            QFile byName(written);
            QVERIFY(byName.open(QIODevice::Append));
            QCOMPARE(byName.write("+tags"), qint64(5));
        }
        const int other = ::open(QFile::encodeName(written).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(other >= 0);
        const bool taken = ::flock(other, LOCK_EX | LOCK_NB) == 0;
        ::close(other);
        QVERIFY2(!taken, "a closed output let go of its lock before it was put in place");
        QCOMPARE(test::ReadBytes(target), QByteArray("the user's earlier file"));
        QVERIFY2(out.Commit(), qPrintable(out.ErrorText()));
        QCOMPARE(test::ReadBytes(target), QByteArray("audio+tags"));
        QCOMPARE(test::TemporaryOutputsIn(test::TestHome()), QStringList());
    }

    // Synced ahead of its Commit (so that several outputs' syncs go one after another), an
    // output is still put in place whole: what is written after the sync, through the file or by
    // name after closing it, is in the target too, and nothing is there before the Commit.
    void syncedAheadIsPutInPlaceWhole_data()
    {
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<bool>("byName");
        QTest::newRow("nothing after") << QByteArray() << false;
        QTest::newRow("written after") << QByteArray("+more") << false;
        QTest::newRow("closed, tagged by name after") << QByteArray("+tags") << true;
    }
    void syncedAheadIsPutInPlaceWhole()
    {
        QFETCH(QByteArray, after);
        QFETCH(bool, byName);
        const QString target = test::TestHome() + "/synced.mp3";
        QVERIFY(test::WriteBytes(target, "the user's earlier file"));
        OutputFile out;
        QVERIFY2(out.Open(target), qPrintable(out.ErrorText()));
        QVERIFY(out.Write("audio", 5));
        QVERIFY2(out.Sync(), qPrintable(out.ErrorText()));
        QCOMPARE(out.Size(), qint64(5));
        if (byName) {
            QVERIFY(out.Close());
            QVERIFY2(out.Sync(), qPrintable(out.ErrorText()));  // the held descriptor's
            QFile file(out.WritePath());
            QVERIFY(file.open(QIODevice::Append));
            QCOMPARE(file.write(after), qint64(after.size()));
        } else {
            QVERIFY(out.Write(after.constData(), after.size()));
        }
        out.StartWritebackNow();
        QCOMPARE(test::ReadBytes(target), QByteArray("the user's earlier file"));
        QVERIFY2(out.Commit(), qPrintable(out.ErrorText()));
        QCOMPARE(test::ReadBytes(target), "audio" + after);
        QCOMPARE(test::TemporaryOutputsIn(test::TestHome()), QStringList());
        // What is no regular file has nothing to sync.
        OutputFile device;
        QVERIFY(device.Open(QStringLiteral("/dev/null")));
        QVERIFY(device.Write("x", 1));
        QVERIFY(device.Sync());
        QVERIFY(device.Commit());
    }

    void replacementKeepsTheMode()
    {
        const QString target = test::TestHome() + "/private.mp3";
        QVERIFY(test::WriteBytes(target, "old"));
        // The replacement is a new file with a mode of its own, so the old 0640 has to be carried
        // over. The mask 07777 in the check below drops the file type bits from st_mode.
        QVERIFY(::chmod(QFile::encodeName(target).constData(), 0640) == 0);
        OutputFile out;
        QVERIFY(out.Open(target));
        QVERIFY(out.Write("new", 3));
        QVERIFY(out.Commit());
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(target).constData(), &st) == 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0640));
    }

    void whatIsNoRegularFileIsWrittenAsItIs()
    {
        OutputFile device;
        QVERIFY(device.Open(QStringLiteral("/dev/null")));
        // The write path is the device itself. Putting a finished file in its place would turn the
        // device into a regular file.
        QCOMPARE(device.WritePath(), QStringLiteral("/dev/null"));
        QVERIFY(device.Write("x", 1));
        QVERIFY(device.Commit());
        QVERIFY(QFileInfo(QStringLiteral("/dev/null")).exists());

        const QString fifo = test::TestHome() + "/pipe.wav";
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        // The reader must come before Open(): a plain open of a FIFO for writing waits until there
        // is a reader. O_NONBLOCK lets this end open at once although no writer exists yet.
        const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(reader >= 0);
        OutputFile piped;
        QVERIFY(piped.Open(fifo));
        QCOMPARE(piped.WritePath(), fifo);
        // A pipe has no position to go back to, so a writer has to learn here that it cannot
        // return to bytes already sent.
        QVERIFY(!piped.Seekable());
        QVERIFY(piped.Write("abc", 3));
        QVERIFY(piped.Commit());
        char bytes[3] = {};
        // The three bytes are already in the pipe at this point; with O_NONBLOCK the read would
        // not wait for them.
        QCOMPARE(::read(reader, bytes, 3), ssize_t(3));
        ::close(reader);
        QCOMPARE(test::TemporaryOutputsIn(test::TestHome()), QStringList());
    }

    void descriptorsAreToldApart_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("descriptor");
        QTest::newRow("/dev/stdout") << "/dev/stdout" << true;
        QTest::newRow("/dev/fd/2") << "/dev/fd/2" << true;
        QTest::newRow("/proc/self/fd/1") << "/proc/self/fd/1" << true;
        // Descriptors also have names below /dev, so the prefix does not decide. The rows are
        // judged by path; no file is created for them.
        QTest::newRow("/dev/shm file") << "/dev/shm/song.mp3" << false;
        QTest::newRow("home file") << test::TestHome() + "/song.mp3" << false;
    }
    void descriptorsAreToldApart()
    {
        QFETCH(QString, path);
        QFETCH(bool, descriptor);
        QCOMPARE(NamesOpenDescriptor(path), descriptor);
    }
};

WENDRAKE_THREADED_TEST(OutputFileTest)
#include "output_file_test.moc"
