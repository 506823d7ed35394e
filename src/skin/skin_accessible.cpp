/*
 * Describes the skinned widgets to assistive technology. Qt hands the installed factory a class
 * name and an object, and the factory returns a matching adapter, or nullptr for a class it does
 * not know. The adapters for controls with a value share one base, which offers their current
 * value both as a number and as text; they read the widget at every query and keep no copy that
 * could go stale.
 */
#include "skin_accessible.h"

#include "button_accessible.h"
#include "list_accessible.h"
#include "meter.h"
#include "status_line.h"
#include "wav_button.h"
#include "wav_list_view.h"
#include "wav_progress_ctrl.h"
#include "wav_verticle_scrollbar.h"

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
        // The value interface is a second base at its own address, so the pointer must be cast to
        // that base before it turns into void*; a caller casting back from plain this would land
        // on the wrong part.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text type) const override
    {
        // Sends a request for text through the adapter's own currentValue, so 40 is told as "40"
        // and the two cannot disagree.
        if (type == QAccessible::Value)
            return currentValue().toString();
        return QAccessibleWidget::text(type);
    }
    void setCurrentValue(const QVariant&) override {}
    QVariant minimumStepSize() const override { return 1; }
};

class MeterAccessible : public ShownValueAccessible {
public:
    explicit MeterAccessible(CMeter* meter) : ShownValueAccessible(meter, QAccessible::ProgressBar) {}

    QVariant currentValue() const override { return static_cast<const CMeter*>(object())->Value(); }
    QVariant minimumValue() const override { return 0.0; }
    QVariant maximumValue() const override { return 100.0; }
};

class PositionAccessible : public ShownValueAccessible {
public:
    explicit PositionAccessible(CWavProgressCtrl* bar) : ShownValueAccessible(bar, QAccessible::Slider) {}

    QVariant currentValue() const override { return Bar()->GetPos(); }
    QVariant minimumValue() const override { return Bar()->Lower(); }
    QVariant maximumValue() const override { return Bar()->Upper(); }

private:
    const CWavProgressCtrl* Bar() const { return static_cast<const CWavProgressCtrl*>(object()); }
};

// The list's skinned bar tells the rows scrolled past, as a scroll bar does.
class ScrollBarAccessible : public ShownValueAccessible {
public:
    explicit ScrollBarAccessible(CWavVerticleScrollbar* bar) : ShownValueAccessible(bar, QAccessible::ScrollBar)
    {
    }

    // Without a driven scroll bar, value, minimum and maximum are all 0, an empty range.
    QVariant currentValue() const override { return Driven() ? Driven()->value() : 0; }
    QVariant minimumValue() const override { return Driven() ? Driven()->minimum() : 0; }
    QVariant maximumValue() const override { return Driven() ? Driven()->maximum() : 0; }

private:
    const QScrollBar* Driven() const { return static_cast<const CWavVerticleScrollbar*>(object())->Driven(); }
};

QAccessibleInterface* SkinAccessible(const QString& className, QObject* object)
{
    // Qt asks with the object's own class name first and then with those of its base classes, so a
    // subclass of these widgets is matched too. A matching name is also what makes the
    // static_casts below valid.
    if (className == QLatin1String(CWavButton::staticMetaObject.className()))
        return ButtonAccessible(object);
    if (className == QLatin1String(CWavListView::staticMetaObject.className()))
        return ListAccessible(object);
    if (className == QLatin1String(CWavVerticleScrollbar::staticMetaObject.className()))
        return new ScrollBarAccessible(static_cast<CWavVerticleScrollbar*>(object));
    if (className == QLatin1String(CMeter::staticMetaObject.className()))
        return new MeterAccessible(static_cast<CMeter*>(object));
    if (className == QLatin1String(CWavProgressCtrl::staticMetaObject.className()))
        return new PositionAccessible(static_cast<CWavProgressCtrl*>(object));
    if (className == QLatin1String(CStatusLine::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::StatusBar);
    return nullptr;
}

}  // namespace

void InstallSkinAccessibility()
{
    // The static's initialiser runs once, so repeated calls do not install the factory again.
    // installFactory returns nothing, so the comma expression supplies the value to store.
    static const bool installed = (QAccessible::installFactory(SkinAccessible), true);
    Q_UNUSED(installed);
}
