#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>

namespace test {

/// A session bus of the test's own (dbus-daemon), for its life; Problem() says why there is none.
class SessionBus {
public:
    SessionBus();
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    const QString& Problem() const { return m_problem; }
    /// A connection to it under name (each name is one connection, closed with the bus).
    QDBusConnection Connect(const QString& name = QStringLiteral("wendrake-test"));

private:
    QProcess m_daemon;
    QString m_address;
    QString m_problem;
    QStringList m_connections;
};

}  // namespace test
