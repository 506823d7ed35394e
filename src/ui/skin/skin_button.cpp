/*
 * Draws a push button from up to four bitmap faces laid over the skin and turns mouse, keyboard
 * and shortcut input into presses. SetBitmaps stores the paths and takes size and shape from the
 * normal face; painting then asks State() for the face to show and Face() for its image, which is
 * composited on first use and kept. The event handlers work through m_hover, m_held and m_inert,
 * which State() combines with the base class's enabled and down flags. Since faces are built late,
 * the background passed to SetBitmaps must outlive that use.
 */
#include "ui/skin/skin_button.h"

#include "ui/skin/focus_ring.h"
#include "ui/skin/skin_accessible.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

ButtonState CurrentButtonState(bool disabled, bool pressed, bool hover)
{
    if (disabled)
        return ButtonState::Disabled;
    if (pressed)
        return ButtonState::Pressed;
    return hover ? ButtonState::Hover : ButtonState::Normal;
}

ColourRange TransparentRange(QRgb c, QRgb t)
{
    // Each channel is held within 0 to 255, because qRgb keeps just the low eight bits: 250 with a
    // tolerance of 10 would give 260 and wrap to 4, where the clamp gives 240 to 255.
    auto low = [](int v, int d) { return std::max(v - d, 0); };
    auto high = [](int v, int d) { return std::min(v + d, 255); };
    return {qRgb(low(qRed(c), qRed(t)), low(qGreen(c), qGreen(t)), low(qBlue(c), qBlue(t))),
            qRgb(high(qRed(c), qRed(t)), high(qGreen(c), qGreen(t)), high(qBlue(c), qBlue(t)))};
}

bool ColourRange::Contains(QRgb p) const
{
    // Both ends count as inside, so a tolerance of 0 still matches the exact colour. Alpha plays
    // no part.
    return qRed(p) >= qRed(low) && qRed(p) <= qRed(high) && qGreen(p) >= qGreen(low)
           && qGreen(p) <= qGreen(high) && qBlue(p) >= qBlue(low) && qBlue(p) <= qBlue(high);
}

QImage CompositeFace(const QImage& background, const QImage& bitmap, const QRect& box,
                     const ColourRange& range)
{
    // RGB32 on both sides lets the scan lines be read as QRgb. Writing through scanLine detaches
    // the image, so the caller's background stays unchanged.
    QImage face = background.convertToFormat(QImage::Format_RGB32);
    const QImage source = bitmap.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < face.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(face.scanLine(y));
        const int sy = box.top() + y;
        if (sy < 0 || sy >= source.height())
            continue;  // outside the state's bitmap the skin shows
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(sy));
        for (int x = 0; x < face.width(); ++x) {
            // box shifts the reading place: with box at (3, 2), face pixel (0, 0) takes bitmap
            // pixel (3, 2).
            const int sx = box.left() + x;
            if (sx >= 0 && sx < source.width() && !range.Contains(in[sx]))
                out[x] = in[sx];
        }
    }
    return face;
}

SkinButton::SkinButton(QWidget* parent) : QAbstractButton(parent)
{
    InstallSkinAccessibility();
    setFocusPolicy(Qt::StrongFocus);
}

void SkinButton::SetBitmaps(const QString& normal, const QString& hover, const QString& pressed,
                            const QString& disabled, const BitmapRegion* background, QRgb transparent,
                            QRgb tolerance)
{
    m_background = background;
    m_range = TransparentRange(transparent, tolerance);
    m_paths = {normal, hover, pressed, disabled};
    // Faces made from the earlier bitmaps are dropped, or Face() would go on returning them.
    m_faces = {};
    BitmapRegion shape;
    shape.Load(normal);
    resize(shape.Box().size());
    setMask(shape.Region());
}

void SkinButton::EnableButton(bool enable)
{
    setEnabled(enable);
    update();
}

void SkinButton::SetInert(bool inert)
{
    m_inert = inert;
    // A press under way is ended here, since an inert button swallows the release that would clear
    // m_held; the pressed face would otherwise come back once inert is lifted.
    m_held = false;
    setDown(false);
    update();
}

// Inert shows as disabled although isEnabled() stays true. isDown() covers a press with Space,
// while m_held covers the mouse, for which the base class drops the down state outside the button.
ButtonState SkinButton::State() const
{
    // Held down, the button keeps its pressed face even where the pointer has left it.
    return CurrentButtonState(!isEnabled() || m_inert, isDown() || m_held, m_hover);
}

const QImage& SkinButton::Face(ButtonState state)
{
    QImage& face = m_faces[size_t(state)];
    // A face without a bitmap stays null and is tried again at the next call; paintEvent relies on
    // that null to choose its fallback.
    if (face.isNull()) {
        BitmapRegion bitmap;
        bitmap.Load(m_paths[size_t(state)]);
        if (bitmap.HasBitmap())
            face = CompositeFace(BackgroundUnder(this, parentWidget(), m_background), bitmap.Bitmap(),
                                 bitmap.Box(), m_range);
    }
    return face;
}

bool SkinButton::event(QEvent* event)
{
    // A disabled command explains nothing it cannot do now.
    if (event->type() == QEvent::ToolTip && !isEnabled()) {
        QToolTip::hideText();
        event->accept();
        return true;
    }
    if (event->type() == QEvent::Shortcut) {
        const auto* pressed = static_cast<QShortcutEvent*>(event);
        // An ambiguous shortcut goes to the base class. A matching one is consumed even while the
        // button is disabled or inert, but then emits nothing.
        if (!pressed->isAmbiguous() && pressed->key() == shortcut()) {
            if (isEnabled() && !m_inert)
                Q_EMIT ShortcutPressed();
            return true;
        }
    }
    return QAbstractButton::event(event);
}

void SkinButton::paintEvent(QPaintEvent*)
{
    const QImage* face = &Face(State());
    if (face->isNull())
        face = &Face(ButtonState::Normal);  // a missing face shows the normal one
    if (face->isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), *face);
    // With no mask set, mask() is empty and the ring follows the whole rectangle instead.
    if (hasFocus())
        DrawFocusRing(painter, mask().isEmpty() ? QRegion(rect()) : mask());
}

void SkinButton::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // An inert button is still enabled and can hold the focus, so the keys must be stopped before
    // the base class or the click() below acts on them.
    if (m_inert && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        event->accept();
        return;
    }
    // Space presses through QAbstractButton (down on press, click on release); Enter and Return
    // click at once and stay here, so that no dialog takes them for its default button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && event->modifiers() == Qt::NoModifier) {
        // Holding the key down clicks once: the repeats are accepted but do nothing.
        if (!event->isAutoRepeat() && isEnabled())
            click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void SkinButton::enterEvent(QEnterEvent*)
{
    m_hover = true;
    update();
}

void SkinButton::leaveEvent(QEvent*)
{
    m_hover = false;
    update();
}

void SkinButton::mousePressEvent(QMouseEvent* event)
{
    if (m_inert) {
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && isEnabled())
        m_held = true;
    QAbstractButton::mousePressEvent(event);
    update();
}

void SkinButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_inert) {
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        // m_held is cleared before the base class sees the release, because that call emits
        // clicked() and a slot may repaint the button or read State().
        m_held = false;
        m_hover = rect().contains(event->position().toPoint());  // the hover face returns only now
    }
    QAbstractButton::mouseReleaseEvent(event);
    update();
}
