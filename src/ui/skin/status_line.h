#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>

#include "ui/skin/value_event_throttle.h"

class BitmapRegion;

/// What the status line says: a text, a batch's progress along its foot while one runs, and an
/// action after the text ("Show") once a batch has a result to show.
struct StatusLineState {
    QString text;
    int percent = -1;   // 0 to 100 while a batch runs, else -1
    QString action;     // empty: none
    bool hint = false;  // a hint, drawn muted, rather than news
};

/// The status line's colours: the skin's well, frame, text and teal accent.
struct StatusLineLook {
    QColor well = QColor(0x0e, 0x13, 0x19);
    QColor frame = QColor(0x5b, 0x6c, 0x82);
    QColor text = QColor(0xe3, 0xee, 0xf7);
    QColor muted = QColor(0x9a, 0xab, 0xbf);
    QColor accent = QColor(0x2f, 0xc7, 0xcc);
    QColor groove = QColor(0x1c, 0x25, 0x30);
};

/// Where the parts of the status line lie for a state, a size and a font.
struct StatusLineGeometry {
    QRect well;    // the rounded, recessed box
    QRect text;    // the text, elided to fit
    QRect action;  // the action's box, empty without one
    QRect bar;     // the progress groove along the well's foot, empty without progress
    int fill = 0;  // width of the bar's teal part
};
StatusLineGeometry ComputeStatusLineGeometry(QSize size, const QFont& font, const StatusLineState& state);
/// The status line over background (the skin under it, already of the line's size); the action
/// is drawn by its own button on top.
QImage RenderStatusLine(const QImage& background, const QFont& font, const StatusLineState& state,
                        const StatusLineLook& look = {});

/// The action of the status line: a teal word that the mouse, Tab and Space or Enter press.
class StatusAction : public QAbstractButton {
    Q_OBJECT
public:
    explicit StatusAction(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

/// The status line of the skinned window: a recessed well in the skin's style under the player
/// that tells how a batch goes (its progress and time left) and then what it came to, with an
/// action to show the result. Assistive technology reads it as a status bar named by its text.
class SkinStatusLine : public QWidget {
    Q_OBJECT
public:
    explicit SkinStatusLine(QWidget* parent = nullptr);

    void SetBackground(const BitmapRegion* background);
    /// Shows a muted hint (nothing has happened yet).
    void SetHint(const QString& text);
    /// Shows a running batch: text and its progress in percent.
    void SetProgress(const QString& text, int percent);
    /// Shows a finished batch's result, with an action when action is not empty.
    void SetResult(const QString& text, const QString& action = {});

    const StatusLineState& State() const { return m_state; }
    StatusAction* Action() const { return m_action; }
    /// When assistive technology is told the line's text: a batch's progress at most four times
    /// a second, anything else at once.
    ValueEventThrottle& NameEvents() { return m_nameEvents; }

Q_SIGNALS:
    /// The action was pressed.
    void ActionPressed();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void Show(StatusLineState state);

    StatusLineState m_state;
    const BitmapRegion* m_background = nullptr;
    StatusAction* m_action;
    ValueEventThrottle m_nameEvents{[this](const QVariant& text) { setAccessibleName(text.toString()); }};
};
