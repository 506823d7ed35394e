// The single-instance socket among other users: it lives only in a folder of our own, and a
// listener that another user planted is told nothing, not even the names of the files.
#include "core/io/private_folder.h"
#include "support/test_main.h"
#include "ui/main/single_instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <future>
#include <memory>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Sets (or, with an empty value, unsets) an environment variable for the object's life.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QByteArray& value) : m_name(name), m_saved(qgetenv(name))
    {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedVariable() { qputenv(m_name, m_saved); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* m_name;
    QByteArray m_saved;
};

// A listener of another user (uid 65534) on path, in a child process: it takes one connection,
// reads it to its end and reports how many bytes came. Forking needs root, to become that user.
class ForeignListener {
public:
    explicit ForeignListener(const QString& path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        qstrncpy(address.sun_path, name.constData(), sizeof address.sun_path);
        int report[2];
        if (::pipe(report) != 0)
            return;
        const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ::unlink(name.constData());
        // Bound while root (our folder takes nobody else), listening as the other user: the
        // peer's credentials are those of listen().
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(listener);
            return;
        }
        m_child = ::fork();
        if (m_child == 0) {
            ::close(report[0]);
            long long received = -1;
            if (::setgid(65534) == 0 && ::setuid(65534) == 0 && ::listen(listener, 4) == 0
                && ::write(report[1], "L", 1) == 1) {
                const int peer = ::accept(listener, nullptr, nullptr);
                received = 0;
                char buffer[4096];
                for (ssize_t n; (n = ::read(peer, buffer, sizeof buffer)) > 0;)
                    received += n;
            }
            const ssize_t written = ::write(report[1], &received, sizeof received);
            ::_exit(written == sizeof received ? 0 : 1);
        }
        ::close(listener);
        ::close(report[1]);
        m_report = report[0];
        char ready = 0;
        m_listening = m_child > 0 && ::read(m_report, &ready, 1) == 1 && ready == 'L';
    }
    ~ForeignListener()
    {
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
        if (m_report >= 0)
            ::close(m_report);
    }
    ForeignListener(const ForeignListener&) = delete;
    ForeignListener& operator=(const ForeignListener&) = delete;

    bool Listening() const { return m_listening; }
    /// Waits for the child's one connection to end; the bytes it brought, -1 when none came.
    long long BytesReceived()
    {
        long long received = -1;
        if (::read(m_report, &received, sizeof received) != sizeof received)
            return -1;
        ::waitpid(m_child, nullptr, 0);
        m_child = -1;
        return received;
    }

private:
    pid_t m_child = -1;
    int m_report = -1;
    bool m_listening = false;
};

QString UserName()
{
    const passwd* entry = ::getpwuid(::getuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(::getuid());
}

}  // namespace

class InstanceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The shared temporary folder (TMPDIR stands for /tmp here) holds the places another user
    // can take first: the old fallback socket, and the runtime folder Qt makes when none is set.
    void socketPlantedInTheSharedTemporaryFolderReceivesNothing_data()
    {
        QTest::addColumn<QString>("runtime");
        QTest::newRow("no runtime folder (su, ssh -X, bare X)") << "unset";
        QTest::newRow("runtime folder open to others") << "open";
        QTest::newRow("runtime folder is a link") << "link";
    }
    void socketPlantedInTheSharedTemporaryFolderReceivesNothing()
    {
        QFETCH(QString, runtime);
        const QString shared = QDir::tempPath();
        QString runtimeFolder;
        if (runtime == "open") {
            runtimeFolder = shared + "/open-runtime";
            QDir().mkpath(runtimeFolder);
            QVERIFY(::chmod(QFile::encodeName(runtimeFolder).constData(), 0777) == 0);
        } else if (runtime == "link") {
            runtimeFolder = shared + "/linked-runtime";
            QFile::remove(runtimeFolder);
            QVERIFY(QFile::link(qEnvironmentVariable("XDG_RUNTIME_DIR"), runtimeFolder));
        }
        const ScopedVariable variable("XDG_RUNTIME_DIR", runtimeFolder.toUtf8());

        QStringList planted{shared + "/wendrake.socket",
                            shared + "/runtime-" + UserName() + "/wendrake.socket"};
        if (!runtimeFolder.isEmpty())
            planted << runtimeFolder + "/wendrake.socket";
        std::vector<std::unique_ptr<QLocalServer>> listeners;
        for (const QString& path : planted) {
            QDir().mkpath(QFileInfo(path).path());
            QLocalServer::removeServer(path);
            auto listener = std::make_unique<QLocalServer>();
            listener->setSocketOptions(QLocalServer::WorldAccessOption);
            QVERIFY2(listener->listen(path), qPrintable(path));
            listeners.push_back(std::move(listener));
        }

        QVERIFY(!SingleInstance::HandOver({"/music/secret.wav"}, 2000));
        SingleInstance ours;
        QVERIFY2(ours.Listen(), qPrintable(ours.Problem()));
        const QString path = SingleInstance::SocketPath();
        QVERIFY(!planted.contains(path));
        QCOMPARE(platform::CheckPrivateFolder(QFileInfo(path).path()).Reason(), QString());
        for (const auto& listener : listeners) {
            bool timedOut = false;
            QVERIFY2(!listener->waitForNewConnection(0, &timedOut), qPrintable(listener->fullServerName()));
        }

        // Our own socket takes the next hand-over. (From a thread: the answer needs this one.)
        QSignalSpy received(&ours, &SingleInstance::FilesReceived);
        auto handed =
            std::async(std::launch::async, [] { return SingleInstance::HandOver({"/b.mp3"}, 20000); });
        QTRY_VERIFY_WITH_TIMEOUT(handed.wait_for(0s) == std::future_status::ready, 40000);
        QVERIFY(handed.get());
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.at(0).at(0).toStringList(), QStringList{"/b.mp3"});
    }

    // A private folder someone else made first cannot hold our socket: the program runs alone.
    void aRuntimeFolderOpenToOthersIsNotUsedForOurOwn()
    {
        const ScopedVariable variable("XDG_RUNTIME_DIR", {});
        const QString own = QDir::tempPath() + QStringLiteral("/wendrake-%1").arg(::getuid());
        QDir(own).removeRecursively();
        QVERIFY(QDir().mkpath(own));
        QVERIFY(::chmod(QFile::encodeName(own).constData(), 0777) == 0);
        const SingleInstance::Place place = SingleInstance::SocketPlace();
        QCOMPARE(place.path, QString());
        QCOMPARE(place.problem, own + " is open to other users (mode 0777, not 0700)");
        QVERIFY(!SingleInstance::HandOver({"/a.wav"}, 500));
        SingleInstance alone;
        QVERIFY(!alone.Listen());
        QCOMPARE(alone.Problem(), place.problem);
        QVERIFY(QDir(own).removeRecursively());
    }

    void peerCredentialsTellTheUser()
    {
        int pair[2];
        QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        QVERIFY(PeerRunsAs(pair[0], ::getuid()));
        QVERIFY(!PeerRunsAs(pair[0], ::getuid() + 1));
        ::close(pair[0]);
        ::close(pair[1]);
        QVERIFY(!PeerRunsAs(pair[0], ::getuid()));  // closed: the system cannot tell
    }

    // Another user listening on our own socket's path (only root can put it there) is told
    // nothing, and our instance takes the path from it.
    void anotherUsersListenerIsToldNothing()
    {
        if (::getuid() != 0)
            QSKIP("a listener of another user takes root to start");
        const QString path = SingleInstance::SocketPath();
        QVERIFY(!path.isEmpty());
        {
            ForeignListener foreign(path);
            QVERIFY(foreign.Listening());
            QVERIFY(!SingleInstance::HandOver({"/music/secret.wav"}, 20000));
            QCOMPARE(foreign.BytesReceived(), 0);
        }
        ForeignListener foreign(path);
        QVERIFY(foreign.Listening());
        SingleInstance ours;
        QVERIFY2(ours.Listen(), qPrintable(ours.Problem()));
        QCOMPARE(foreign.BytesReceived(), 0);  // the probe that found it sent nothing either
        QSignalSpy received(&ours, &SingleInstance::FilesReceived);
        auto handed =
            std::async(std::launch::async, [] { return SingleInstance::HandOver({"/c.wav"}, 20000); });
        QTRY_VERIFY_WITH_TIMEOUT(handed.wait_for(0s) == std::future_status::ready, 40000);
        QVERIFY(handed.get());
        QCOMPARE(received.size(), 1);
    }
};

WENDRAKE_THREADED_TEST(InstanceTest)
#include "instance_test.moc"
