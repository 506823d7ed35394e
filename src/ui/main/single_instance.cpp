#include "ui/main/single_instance.h"

#include "core/io/log.h"
#include "core/io/private_folder.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QFile>
#include <QTimer>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The message: the paths in UTF-8, each ended by a NUL, then an empty one; the answer "OK".
constexpr char kAnswer[] = "OK";
constexpr qint64 kMaxMessageBytes = 16 * 1024 * 1024;

bool PeerIsThisUser(const QLocalSocket& socket)
{
    return PeerRunsAs(socket.socketDescriptor(), getuid());
}

// The user id of a connected socket's peer; -1 when the system cannot tell.
qint64 PeerUid(qintptr descriptor)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return -1;
    return credentials.uid;
}

SingleInstance::Place InFolder(const QString& folder)
{
    const QString path = folder + QStringLiteral("/wendrake.socket");
    if (QFile::encodeName(path).size() >= qsizetype(sizeof(sockaddr_un::sun_path)))
        return {{}, QStringLiteral("the socket's path %1 is longer than the system allows").arg(path)};
    return {path, {}};
}

}  // namespace

bool PeerRunsAs(qintptr socketDescriptor, uint uid)
{
    return PeerUid(socketDescriptor) == qint64(uid);
}

SingleInstance::Place SingleInstance::SocketPlace()
{
    // The runtime folder is set by the login; su, sudo -u, ssh -X and bare X sessions may leave
    // it unset or pointing at another user's. Either way, it is used only when it is ours alone.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && platform::CheckPrivateFolder(runtime))
        return InFolder(runtime);
    const QString own = QDir::tempPath() + QStringLiteral("/wendrake-%1").arg(getuid());
    if (const Result<void> made = platform::MakePrivateFolder(own); !made)
        return {{}, made.Reason()};
    return InFolder(own);
}

QString SingleInstance::SocketPath()
{
    return SocketPlace().path;
}

SingleInstance::SingleInstance() = default;

SingleInstance::~SingleInstance() = default;

bool SingleInstance::HandOver(const QStringList& files, int timeoutMs)
{
    const QString path = SocketPath();
    if (path.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // Before a single byte: the paths are the user's business, and a foreign listener's answer
    // would end this program without a window.
    if (!PeerIsThisUser(socket)) {
        WriteLog(QStringLiteral("Ignored %1: another user (uid %2) listens on it")
                     .arg(path)
                     .arg(PeerUid(socket.socketDescriptor())));
        return false;
    }
    QByteArray message;
    for (const QString& file : files)
        message += file.toUtf8() + '\0';
    message += '\0';
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray answer;
    while (answer.size() < qsizetype(sizeof kAnswer - 1) && socket.waitForReadyRead(timeoutMs))
        answer += socket.readAll();
    return answer.startsWith(kAnswer);
}

bool SingleInstance::Listen()
{
    const Place place = SocketPlace();
    const QString& path = place.path;
    if (path.isEmpty()) {
        m_problem = place.problem;
        return false;
    }
    bool foreign = false;
    {
        // HandOver came first and nobody answered. An instance of ours that still accepts
        // connections is alive but busy, and keeps its socket (listening would silently take its
        // place). Another user's listener has no business in our folder and is replaced.
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(1000)) {
            if (PeerIsThisUser(probe)) {
                m_problem = QStringLiteral("another instance listens on %1 but did not answer in time").arg(path);
                return false;
            }
            foreign = true;
            WriteLog(QStringLiteral("Replacing %1: another user listened on it").arg(path));
        }
    }
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (foreign || !m_server->listen(path)) {
        // Nobody of ours listens on it: a crashed instance's leftover, or planted.
        QLocalServer::removeServer(path);
        if (!m_server->listen(path)) {
            m_problem = QStringLiteral("cannot listen on %1: %2").arg(path, m_server->errorString());
            m_server.reset();
            return false;
        }
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::OnConnection);
    return true;
}

void SingleInstance::OnConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerIsThisUser(*socket)) {
            WriteLog(QStringLiteral("Refused a connection from another user"));
            socket->abort();
            continue;
        }
        // Read as it arrives, so that a slow or silent peer never holds the window up; one that
        // has not sent its whole message in time is dropped, whether it sends or not.
        auto* deadline = new QTimer(socket);  // owned by socket
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, socket, [socket] {
            WriteLog(QStringLiteral("Dropped a connection that did not send its files in time"));
            socket->abort();
            socket->deleteLater();
        });
        deadline->start(m_peerTimeoutMs);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer, deadline] {
            *buffer += socket->readAll();
            if (buffer->size() > kMaxMessageBytes) {
                socket->abort();
                socket->deleteLater();
                return;
            }
            if (!buffer->endsWith(QByteArray(2, '\0')) && *buffer != QByteArray(1, '\0'))
                return;
            QStringList files;
            for (const QByteArray& part : buffer->split('\0'))
                if (!part.isEmpty())
                    files << QString::fromUtf8(part);
            deadline->stop();
            socket->write(kAnswer);
            socket->flush();
            socket->disconnectFromServer();
            Q_EMIT FilesReceived(files);
        });
    }
}

QStringList FilesFromArguments(const QStringList& arguments, const QString& folder)
{
    QStringList files;
    bool options = true;
    for (const QString& argument : arguments) {
        if (options && argument == QLatin1String("--")) {
            options = false;
            continue;
        }
        if (options && argument.startsWith(u'-') && argument.size() > 1)
            continue;  // Qt's own (-platform, -style …) are taken out before we see them
        files << QDir::cleanPath(QDir(folder).absoluteFilePath(argument));
    }
    return files;
}
