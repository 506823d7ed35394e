/*
 * Supplies Qt's accessibility layer with interface objects for the skinned controls. Qt calls the
 * factory with an object's class name and, on nullptr, goes on to other factories and then to the
 * base class's name, so a class not listed here keeps its usual interface. The value classes hold
 * no copy of a value: each query reads the widget behind object(). Qt keeps the interface it gets
 * for an object, so the factory has to be installed before the object is first queried.
 */
#include "ui/skin/skin_accessible.h"

#include "ui/skin/button_accessible.h"
#include "ui/skin/list_accessible.h"
#include "ui/skin/meter.h"
#include "ui/skin/status_line.h"
#include "ui/skin/skin_button.h"
#include "ui/skin/skin_list_view.h"
#include "ui/skin/skin_progress_bar.h"
#include "ui/skin/skin_vertical_scrollbar.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QScrollBar>

namespace {

// The skinned controls only show a value; nothing sets one through them.
class ShownValueAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    ShownValueAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The caller gets a void pointer and treats it as the value interface, so it must point at
        // that base within the object. A plain this would carry the address of the whole object,
        // where another base lies.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text type) const override
    {
        // The text is made from the subclass's currentValue(), so a reader that asks for text and
        // one that asks for the number get the same value: 42 reads as "42".
        if (type == QAccessible::Value)
            return currentValue().toString();
        return QAccessibleWidget::text(type);
    }
    void setCurrentValue(const QVariant&) override {}
    QVariant minimumStepSize() const override { return 1; }
};

class MeterAccessible : public ShownValueAccessible {
public:
    explicit MeterAccessible(NeedleGauge* meter) : ShownValueAccessible(meter, QAccessible::ProgressBar) {}

    QVariant currentValue() const override { return static_cast<const NeedleGauge*>(object())->Value(); }
    QVariant minimumValue() const override { return 0.0; }
    QVariant maximumValue() const override { return 100.0; }
};

class PositionAccessible : public ShownValueAccessible {
public:
    explicit PositionAccessible(SkinProgressBar* bar) : ShownValueAccessible(bar, QAccessible::Slider) {}

    QVariant currentValue() const override { return Bar()->GetPos(); }
    // The ends are asked of the bar at each query, so a changed range needs no notice here.
    QVariant minimumValue() const override { return Bar()->Lower(); }
    QVariant maximumValue() const override { return Bar()->Upper(); }

private:
    const SkinProgressBar* Bar() const { return static_cast<const SkinProgressBar*>(object()); }
};

// The list's skinned bar tells the rows scrolled past, as a scroll bar does.
class ScrollBarAccessible : public ShownValueAccessible {
public:
    explicit ScrollBarAccessible(SkinVerticalScrollBar* bar) : ShownValueAccessible(bar, QAccessible::ScrollBar)
    {
    }

    // With no scroll bar to follow, the value and both limits are 0, an empty range.
    QVariant currentValue() const override { return Driven() ? Driven()->value() : 0; }
    QVariant minimumValue() const override { return Driven() ? Driven()->minimum() : 0; }
    QVariant maximumValue() const override { return Driven() ? Driven()->maximum() : 0; }

private:
    const QScrollBar* Driven() const { return static_cast<const SkinVerticalScrollBar*>(object())->Driven(); }
};

QAccessibleInterface* SkinAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String(SkinButton::staticMetaObject.className()))
        return ButtonAccessible(object);
    if (className == QLatin1String(SkinListView::staticMetaObject.className()))
        return ListAccessible(object);
    // The name is what makes the cast valid: Qt passes the name of the object's class or of one of
    // its bases, so the object is at least a SkinVerticalScrollBar. Qt takes over the interface
    // created here.
    if (className == QLatin1String(SkinVerticalScrollBar::staticMetaObject.className()))
        return new ScrollBarAccessible(static_cast<SkinVerticalScrollBar*>(object));
    if (className == QLatin1String(NeedleGauge::staticMetaObject.className()))
        return new MeterAccessible(static_cast<NeedleGauge*>(object));
    if (className == QLatin1String(SkinProgressBar::staticMetaObject.className()))
        return new PositionAccessible(static_cast<SkinProgressBar*>(object));
    if (className == QLatin1String(SkinStatusLine::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::StatusBar);
    return nullptr;
}

}  // namespace

void InstallSkinAccessibility()
{
    // installFactory returns nothing, so the comma expression supplies the true that initialises
    // the static; the initialiser, and with it the installation, runs once.
    static const bool installed = (QAccessible::installFactory(SkinAccessible), true);
    Q_UNUSED(installed);
}
