#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;

/// One Wendrake window per user: the first instance listens on a local socket in a folder only
/// its user can enter (and checks every peer's user id); a later `wendrake FILE...` hands its
/// files to it, once it has made sure that the listener is its own user's, and ends instead of
/// opening a second window.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    /// Where the socket goes, or why it has nowhere to go.
    struct Place {
        QString path;     // empty when there is no private folder for it
        QString problem;  // why not
    };
    /// "wendrake.socket" in the runtime folder (XDG_RUNTIME_DIR) when that is this user's
    /// private folder; else in "wendrake-UID", a private folder of our own in the temporary
    /// folder. Never in a folder that other users share.
    static Place SocketPlace();
    /// SocketPlace's path; empty when there is none.
    static QString SocketPath();

    SingleInstance();
    ~SingleInstance() override;

    /// Sends the files (absolute paths; none just raises the window) to a running instance of
    /// this user. True when one took them; false when none runs, it did not answer in time, or
    /// the listener belongs to another user (it is sent nothing).
    static bool HandOver(const QStringList& files, int timeoutMs = 3000);

    /// Starts listening (replacing a socket left by a crashed instance or planted by another
    /// user, never one our own instance still listens on). False when it cannot; Problem() says
    /// why, and the program runs on alone.
    bool Listen();
    const QString& Problem() const { return m_problem; }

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
    QString m_problem;
};

/// Whether the peer of a connected local socket (its descriptor) runs as the user uid.
bool PeerRunsAs(qintptr socketDescriptor, uint uid);

/// The files a command line names (the program's own name left out): each made absolute
/// against folder; "--" ends the options, other options are ignored.
QStringList FilesFromArguments(const QStringList& arguments, const QString& folder);
