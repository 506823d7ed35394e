/*
 * Turns a batch's counts and percentages into two kinds of D-Bus message: a method call to the
 * notification service when a batch ends, and a broadcast signal that carries the launcher entry's
 * progress. Both leave through the one connection with send(), so no reply or error is looked at
 * here. The only state kept between calls is the progress last sent.
 */
#include "ui/main/desktop_notifier.h"

#include <QDBusMessage>
#include <QVariantMap>

namespace {

const QString kLauncherPath = QStringLiteral("/com/quorbel/Wendrake");
const QString kDesktopEntry = QStringLiteral("application://wendrake.desktop");

}  // namespace

DesktopNotifier::DesktopNotifier(QDBusConnection bus) : m_bus(std::move(bus)) {}

QString DesktopNotifier::SummaryText(int converted, int failed)
{
    QString text = converted == 1 ? QStringLiteral("1 file converted")
                                  : QStringLiteral("%1 files converted").arg(converted);
    if (failed > 0)
        text += QStringLiteral(", %1 failed").arg(failed);
    return text;
}

QString DesktopNotifier::NotificationBody(const QString& text)
{
    // Notification servers read a body as markup; what we say is text.
    return text.toHtmlEscaped();
}

void DesktopNotifier::BatchEnded(int converted, int failed)
{
    if (!m_bus.isConnected())
        return;
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    notify.setAutoStartService(false);  // no service running: nothing, rather than starting one
    // Notify takes its arguments by position and D-Bus type: uint 0 replaces no earlier
    // notification, int -1 leaves the expiry time to the server.
    notify << QStringLiteral("Wendrake") << uint(0) << QStringLiteral("wendrake")
           << QStringLiteral("Wendrake") << NotificationBody(SummaryText(converted, failed)) << QStringList() << QVariantMap()
           << int(-1);
    m_bus.send(notify);
}

void DesktopNotifier::ShowProgress(std::optional<int> percent)
{
    if (percent == m_shown || !m_bus.isConnected())
        return;
    // Recorded only once the bus is known to be connected, so a value dropped without one still
    // counts as a change later.
    m_shown = percent;
    QDBusMessage update = QDBusMessage::createSignal(
        kLauncherPath, QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    QVariantMap properties;
    properties.insert(QStringLiteral("progress-visible"), percent.has_value());
    // The launcher reads a fraction: 45 percent goes out as 0.45.
    properties.insert(QStringLiteral("progress"), percent ? *percent / 100.0 : 0.0);
    update << kDesktopEntry << properties;
    m_bus.send(update);
}
