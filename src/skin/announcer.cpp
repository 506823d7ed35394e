#include "announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QAccessibleInterface* AnnouncerAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String(CAnnouncer::staticMetaObject.className()) && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    return nullptr;
}

}  // namespace

CAnnouncer::CAnnouncer(QWidget* parent) : QWidget(parent), m_label(new QLabel(this))
{
    static const bool installed = (QAccessible::installFactory(AnnouncerAccessible), true);
    Q_UNUSED(installed);
    m_label->setTextFormat(Qt::PlainText);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(0, 0);  // heard, not seen: the window shows the same words where it shows them
    setAccessibleName(QStringLiteral("Announcements"));
    hide();
}

QString CAnnouncer::Text() const
{
    return m_label->text();
}

void CAnnouncer::Announce(const QString& text)
{
    if (text.isEmpty())
        return;
    m_label->setText(text);
    setAccessibleName(text);
    // A reader presents a notification when it comes to show, so each message shows it anew.
    if (isVisible())
        hide();
    show();
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}
