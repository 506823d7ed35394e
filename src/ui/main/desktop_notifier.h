#pragma once

#include <QDBusConnection>
#include <QString>

#include <optional>

/// Tells the desktop about batches over D-Bus: a notification when one ends (freedesktop
/// notification service) and, while one runs, its progress on the program's taskbar or dock entry
/// (the launcher-entry interface that Plasma and docks read). Messages are sent without waiting
/// for an answer; without a bus or a service they go nowhere.
class DesktopNotifier {
public:
    explicit DesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus());

    /// "38 files converted, 1 failed".
    static QString SummaryText(int converted, int failed);
    /// A notification's body for text: servers take the body as markup, so it is escaped.
    static QString NotificationBody(const QString& text);

    /// Shows a notification with the batch's summary.
    void BatchEnded(int converted, int failed);
    /// The batch's progress in percent on the launcher entry; nothing hides it. Only a change is
    /// sent.
    void ShowProgress(std::optional<int> percent);

private:
    QDBusConnection m_bus;
    std::optional<int> m_shown;
};
