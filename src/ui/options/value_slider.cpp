/*
 * Lets assistive technology read and set a slider by the number a position stands for. The
 * ValueSlider constructor registers a factory with Qt, which creates the accessible object for
 * such sliders; that object uses ValueAt to read and PositionOf to set.
 */
#include "ui/options/value_slider.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

#include <cmath>

namespace {

class ValueSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ValueSliderAccessible(ValueSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The pointer travels as void*, so the cast to the right base must happen here; the two
        // bases lie at different addresses.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Value)
            return Slider()->ValueAt(Slider()->value()).text;
        return QAccessibleWidget::text(type);
    }
    QVariant currentValue() const override { return Slider()->ValueAt(Slider()->value()).number; }
    QVariant minimumValue() const override { return Slider()->ValueAt(Slider()->minimum()).number; }
    QVariant maximumValue() const override { return Slider()->ValueAt(Slider()->maximum()).number; }
    QVariant minimumStepSize() const override { return 0; }  // the steps between positions differ
    void setCurrentValue(const QVariant& value) override
    {
        Slider()->setValue(Slider()->PositionOf(value.toDouble()));
    }

private:
    ValueSlider* Slider() const { return static_cast<ValueSlider*>(widget()); }
};

QAccessibleInterface* ValueSliderFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(ValueSlider::staticMetaObject.className()))
        return new ValueSliderAccessible(static_cast<ValueSlider*>(object));
    // Null leaves objects of other classes to Qt's remaining factories.
    return nullptr;
}

}  // namespace

ValueSlider::ValueSlider(Meaning meaning, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), m_meaning(std::move(meaning))
{
    // A static local is initialised once, so only the first slider installs the factory.
    static const bool installed = (QAccessible::installFactory(ValueSliderFactory), true);
    Q_UNUSED(installed);
}

int ValueSlider::PositionOf(double number) const
{
    int best = minimum();
    // Tries each position, as the steps are uneven. On a tie the lower position stays: between 32
    // and 40, asking for 36 gives the position of 32.
    for (int position = minimum(); position <= maximum(); ++position)
        if (std::abs(ValueAt(position).number - number) < std::abs(ValueAt(best).number - number))
            best = position;
    return best;
}
