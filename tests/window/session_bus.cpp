/*
 * Starts a dbus-daemon, reads its address and opens named connections to it. The destructor closes
 * those connections before it kills the daemon.
 */
#include "session_bus.h"

namespace test {

SessionBus::SessionBus()
{
    // With --nofork the daemon stays our child process, so it can be killed later; it prints its
    // address to standard output.
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {"--session", "--nofork", "--nopidfile", "--print-address=1"});
    if (!m_daemon.waitForStarted(30000) || !m_daemon.waitForReadyRead(30000)) {
        m_problem = QStringLiteral("dbus-daemon cannot start: ") + m_daemon.errorString();
        return;
    }
    m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
}

SessionBus::~SessionBus()
{
    for (const QString& name : std::as_const(m_connections))
        QDBusConnection::disconnectFromBus(name);
    m_daemon.kill();
    m_daemon.waitForFinished(30000);
}

QDBusConnection SessionBus::Connect(const QString& name)
{
    // Listed once per name, so the destructor disconnects each name once.
    if (!m_connections.contains(name))
        m_connections << name;
    return QDBusConnection::connectToBus(m_address, name);
}

}  // namespace test
