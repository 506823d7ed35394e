/*
 * Describes a SkinButton to assistive technology by adding its pressed state, shortcut and press
 * action to what QAccessibleWidget reports. ButtonAccessible creates the interface, and each added
 * answer is read from the live button when asked, so no copy has to be kept in step.
 */
#include "ui/skin/button_accessible.h"

#include "ui/skin/skin_button.h"

#include <QAccessibleWidget>
#include <QKeySequence>

namespace {

class WavButtonAccessible : public QAccessibleWidget {
public:
    explicit WavButtonAccessible(SkinButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.pressed = Button()->isDown();
        return state;
    }
    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Accelerator)
            return Button()->shortcut().toString(QKeySequence::NativeText);
        return QAccessibleWidget::text(type);
    }
    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        // Press goes first, ahead of the base class's actions, and is offered only while doAction
        // would carry it out.
        if (Button()->isEnabled())
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& action) override
    {
        // A press on a disabled button goes to the base class instead of clicking.
        if (action == pressAction() && Button()->isEnabled())
            Button()->click();
        else
            QAccessibleWidget::doAction(action);
    }
    QStringList keyBindingsForAction(const QString& action) const override
    {
        const QString keys = text(QAccessible::Accelerator);
        // Without a shortcut the base class answers, so the three-part list never has an empty
        // last part.
        if (action != pressAction() || keys.isEmpty())
            return QAccessibleWidget::keyBindingsForAction(action);
        // The AT-SPI bridge joins these with ';' into the "mnemonic;path;accelerator" form that
        // screen readers read a control's shortcut from: a button has no mnemonic or menu path.
        return {QString(), QString(), keys};
    }

private:
    // The cast holds because the constructor takes nothing but a SkinButton.
    SkinButton* Button() const { return static_cast<SkinButton*>(widget()); }
};

}  // namespace

QAccessibleInterface* ButtonAccessible(QObject* object)
{
    auto* button = qobject_cast<SkinButton*>(object);
    return button ? new WavButtonAccessible(button) : nullptr;
}
