#include "single_instance.h"

#include "engine/log.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// The message: the paths in UTF-8, each ended by a NUL, then an empty one; the answer "OK".
constexpr char kAnswer[] = "OK";
constexpr qint64 kMaxMessageBytes = 16 * 1024 * 1024;

bool PeerIsThisUser(const QLocalSocket& socket)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0
           && credentials.uid == getuid();
}

}  // namespace

QString SingleInstance::SocketPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/wendrake.socket");
}

SingleInstance::SingleInstance() = default;

SingleInstance::~SingleInstance() = default;

bool SingleInstance::HandOver(const QStringList& files, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    if (!socket.waitForConnected(timeoutMs))
        return false;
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
    const QString path = SocketPath();
    {
        // HandOver came first and nobody answered. An instance that still accepts connections is
        // alive but busy, and keeps its socket (listening would silently take its place).
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(1000)) {
            WriteLog(QStringLiteral("Another instance listens on %1 but did not answer in time").arg(path));
            return false;
        }
    }
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) {
        // Nobody listens on it, so it is a crashed instance's leftover.
        QLocalServer::removeServer(path);
        if (!m_server->listen(path)) {
            WriteLogStrings("Cannot listen on %s: %s", path, m_server->errorString());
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
