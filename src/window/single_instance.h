#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;

/// One Wendrake window per user: the first instance listens on a local socket in the user's
/// runtime folder (accessible to its owner only, and every peer's user id checked); a later
/// `wendrake FILE...` hands its files to it and ends instead of opening a second window.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    /// The socket's path: "wendrake.socket" in the runtime folder (XDG_RUNTIME_DIR).
    static QString SocketPath();

    SingleInstance();
    ~SingleInstance() override;

    /// Sends the files (absolute paths; none just raises the window) to a running instance.
    /// True when one took them; false when none runs or it did not answer in time.
    static bool HandOver(const QStringList& files, int timeoutMs = 3000);

    /// Starts listening (replacing a socket left by a crashed instance, never one another
    /// instance still listens on). False, with the reason in the log, when it cannot; the
    /// program then runs on alone.
    bool Listen();

    /// How long a peer has to send its whole message before it is dropped, so that a silent
    /// one cannot hold a connection open for ever.
    void SetPeerTimeout(int ms) { m_peerTimeoutMs = ms; }

Q_SIGNALS:
    /// Another instance's files (absolute paths, possibly none): list them and raise the window.
    void FilesReceived(const QStringList& files);

private:
    void OnConnection();

    std::unique_ptr<QLocalServer> m_server;
    int m_peerTimeoutMs = 3000;
};

/// The files a command line names (the program's own name left out): each made absolute
/// against folder; "--" ends the options, other options are ignored.
QStringList FilesFromArguments(const QStringList& arguments, const QString& folder);
