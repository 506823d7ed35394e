/*
 * Gives each message a zero-sized child widget, with the text as its label and accessible name,
 * and a factory that reports such children as notifications. The constructor installs the factory
 * before any message can exist; Announce then drops the oldest children, shows the new one and
 * sends an alert for it. Text and Latest both read the end of the same list.
 */
#include "ui/skin/announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// One message: a notification named by its text, with the text as its label.
class Announcement : public QWidget {
    Q_OBJECT
public:
    Announcement(const QString& text, QWidget* parent) : QWidget(parent)
    {
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(label);
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(0, 0);
        setAccessibleName(text);
    }
};

// Null for another class lets Qt go on to its remaining factories.
QAccessibleInterface* AnnouncementAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String(Announcement::staticMetaObject.className()) && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    return nullptr;
}

}  // namespace

SpeechAnnouncer::SpeechAnnouncer(QWidget* parent) : QWidget(parent)
{
    // The static installs the factory once per process, however many announcers are built.
    static const bool installed = (QAccessible::installFactory(AnnouncementAccessible), true);
    Q_UNUSED(installed);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(0, 0);  // heard, not seen: the window shows the same words where it shows them
    setAccessibleName(QStringLiteral("Announcements"));
}

QString SpeechAnnouncer::Text() const
{
    const QWidget* latest = Latest();
    return latest ? latest->accessibleName() : QString();
}

QWidget* SpeechAnnouncer::Latest() const
{
    // Null too when that child has already been destroyed, which makes Text empty.
    return m_told.isEmpty() ? nullptr : m_told.last().data();
}

void SpeechAnnouncer::Announce(const QString& text)
{
    if (text.isEmpty())
        return;
    // Trims before adding: with eight held, one goes and the new one makes eight again.
    while (m_told.size() >= kKept)
        delete m_told.takeFirst().data();
    auto* told = new Announcement(text, this);
    m_told.push_back(told);
    told->show();  // a reader presents a notification when it comes to show
    QAccessibleEvent alert(told, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

#include "announcer.moc"
