#pragma once

#include <QAccessible>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>

namespace test {

/// One event that assistive technology was told.
struct ToldEvent {
    QAccessible::Event type;
    QPointer<QObject> object;  // null for the cells of a table
    QAccessible::Id id = 0;    // the interface's id, cells included
    QVariant value;            // a value change's value
    QString name;              // the interface's name when it was told
    int row = -1;              // a table cell's row
};

/// Records every event given to assistive technology, in place of the platform's bridge, for
/// its life (QAccessible's update handler). Turns accessibility on.
class AccessibleEventRecorder {
public:
    AccessibleEventRecorder();
    ~AccessibleEventRecorder();
    AccessibleEventRecorder(const AccessibleEventRecorder&) = delete;
    AccessibleEventRecorder& operator=(const AccessibleEventRecorder&) = delete;

    const QList<ToldEvent>& Events() const { return m_events; }
    /// The events of a type, for object (any object when null).
    QList<ToldEvent> Of(QAccessible::Event type, const QObject* object = nullptr) const;
    void Clear() { m_events.clear(); }

private:
    static void Record(QAccessibleEvent* event);
    static AccessibleEventRecorder* s_current;
    QList<ToldEvent> m_events;
    QAccessible::UpdateHandler m_previous;
};

}  // namespace test
