#pragma once

#include "ui/skin/bitmap_region.h"

#include <QAbstractButton>
#include <QImage>
#include <array>

enum class ButtonState { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };

/// The face a button shows: disabled before pressed before hover before normal.
ButtonState CurrentButtonState(bool disabled, bool pressed, bool hover);

/// The transparent range of compositing: per channel c − t to c + t, within 0..255.
struct ColourRange {
    QRgb low;
    QRgb high;
    bool Contains(QRgb pixel) const;
};
ColourRange TransparentRange(QRgb colour, QRgb tolerance);

/// A face of size's size: background, with every pixel of the state's bitmap (read at
/// box.topLeft() + (x, y)) that lies outside the transparent range drawn over it.
QImage CompositeFace(const QImage& background, const QImage& bitmap, const QRect& box,
                     const ColourRange& range);

/// The skinned push button: four bitmap faces composited over the skin, shaped by its normal face.
/// Tab reaches it; with the keyboard focus it shows the focus ring along its outline, and Space,
/// Enter or Return press it.
class SkinButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit SkinButton(QWidget* parent = nullptr);

    void SetBitmaps(const QString& normal, const QString& hover, const QString& pressed,
                    const QString& disabled, const BitmapRegion* background,
                    QRgb transparent = kTransparentColour, QRgb tolerance = 0);
    void SetTooltipText(const QString& text) { setToolTip(text); }
    void EnableButton(bool enable);
    /// Shows the disabled face and takes no press while staying enabled, so that a button whose
    /// work is being stopped keeps the keyboard focus (disabling it would move the focus away).
    void SetInert(bool inert);
    bool Inert() const { return m_inert; }

    ButtonState State() const;

Q_SIGNALS:
    /// The button's shortcut was pressed while it is enabled; the owner decides what it does
    /// (the click it would make otherwise is not made).
    void ShortcutPressed();

public:
    /// The face of a state, built on first use.
    const QImage& Face(ButtonState state);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    const BitmapRegion* m_background = nullptr;  // not owned
    ColourRange m_range{};
    std::array<QString, 4> m_paths;
    std::array<QImage, 4> m_faces;
    bool m_hover = false;
    bool m_held = false;  // the mouse button went down on it and is not released yet
    bool m_inert = false;  // see SetInert
};
