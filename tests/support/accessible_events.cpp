#include "accessible_events.h"

#include <QAccessibleTableCellInterface>

// Qt hands events to an update handler only while its platform's accessibility is switched on,
// which only a screen reader's bridge does; the offscreen platform has none. Qt's own tests switch
// it on through the platform layer, whose headers Debian keeps in a package of its own, so the
// three members they use are declared here as Qt 6.4 defines them (private API: a Qt upgrade
// that changes them fails this test support to link, not silently).
class QPlatformAccessibility {
public:
    void setActive(bool active);
};
class QPlatformIntegration {
public:
    QPlatformAccessibility* accessibility() const;
};
class QGuiApplicationPrivate {
public:
    static QPlatformIntegration* platform_integration;
};

namespace test {

AccessibleEventRecorder* AccessibleEventRecorder::s_current = nullptr;

AccessibleEventRecorder::AccessibleEventRecorder()
{
    s_current = this;
    m_previous = QAccessible::installUpdateHandler(&AccessibleEventRecorder::Record);
    if (QGuiApplicationPrivate::platform_integration)
        if (QPlatformAccessibility* accessibility =
                QGuiApplicationPrivate::platform_integration->accessibility())
            accessibility->setActive(true);
    QAccessible::setActive(true);
}

AccessibleEventRecorder::~AccessibleEventRecorder()
{
    QAccessible::installUpdateHandler(m_previous);
    s_current = nullptr;
    if (QGuiApplicationPrivate::platform_integration)
        if (QPlatformAccessibility* accessibility =
                QGuiApplicationPrivate::platform_integration->accessibility())
            accessibility->setActive(false);
}

void AccessibleEventRecorder::Record(QAccessibleEvent* event)
{
    if (!s_current)
        return;
    ToldEvent told{event->type(), event->object(), 0, {}, {}};
    if (QAccessibleInterface* iface = event->accessibleInterface()) {
        told.id = QAccessible::uniqueId(iface);
        told.name = iface->text(QAccessible::Name);
        if (QAccessibleTableCellInterface* cell = iface->tableCellInterface())
            told.row = cell->rowIndex();
    }
    if (event->type() == QAccessible::ValueChanged)
        told.value = static_cast<QAccessibleValueChangeEvent*>(event)->value();
    s_current->m_events.push_back(told);
}

QList<ToldEvent> AccessibleEventRecorder::Of(QAccessible::Event type, const QObject* object) const
{
    QList<ToldEvent> found;
    for (const ToldEvent& event : m_events)
        if (event.type == type && (!object || event.object == object))
            found.push_back(event);
    return found;
}

}  // namespace test
