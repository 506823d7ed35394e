#include "ui/skin/status_line.h"

#include "ui/skin/bitmap_region.h"
#include "ui/skin/focus_ring.h"
#include "ui/skin/skin_accessible.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr int kRadius = 6;
constexpr int kPadding = 8;
constexpr int kBarHeight = 3;
constexpr int kActionGap = 6;  // between the text and its action

// The text as drawn: a dash leads to the action ("4 converted, 1 failed — Show").
QString DrawnText(const StatusLineState& state)
{
    return state.action.isEmpty() ? state.text : state.text + QStringLiteral(" \u2014");
}

}  // namespace

StatusLineGeometry ComputeStatusLineGeometry(QSize size, const QFont& font, const StatusLineState& state)
{
    StatusLineGeometry g;
    g.well = QRect(QPoint(0, 0), size);
    const QRect inner = g.well.adjusted(kPadding, 0, -kPadding, state.percent >= 0 ? -kBarHeight - 4 : 0);
    const QFontMetrics metrics(font);
    int textWidth = inner.width();
    if (!state.action.isEmpty()) {
        // The action keeps its width; the text gives way.
        const int actionWidth = metrics.horizontalAdvance(state.action) + 2 * kFocusRingWidth + 4;
        // A pixel to spare: eliding measures a little wider than the advance.
        const int wanted = metrics.horizontalAdvance(DrawnText(state)) + 2;
        textWidth = std::min(wanted, inner.width() - actionWidth - kActionGap);
        g.action =
            QRect(inner.left() + textWidth + kActionGap, inner.top() + 2, actionWidth, inner.height() - 4);
    }
    g.text = QRect(inner.left(), inner.top(), std::max(textWidth, 0), inner.height());
    if (state.percent >= 0) {
        g.bar = QRect(kPadding, size.height() - kBarHeight - 3, size.width() - 2 * kPadding, kBarHeight);
        g.fill = g.bar.width() * std::clamp(state.percent, 0, 100) / 100;
    }
    return g;
}

QImage RenderStatusLine(const QImage& background, const QFont& font, const StatusLineState& state,
                        const StatusLineLook& look)
{
    QImage image = background.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const StatusLineGeometry g = ComputeStatusLineGeometry(image.size(), font, state);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A well like the lists' and the gauge's: dark, rounded, with the face's frame colour.
    p.setPen(QPen(look.frame, 1));
    p.setBrush(look.well);
    p.drawRoundedRect(QRectF(g.well).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
    if (!g.bar.isEmpty()) {
        p.setPen(Qt::NoPen);
        p.setBrush(look.groove);
        p.drawRoundedRect(QRectF(g.bar), kBarHeight / 2.0, kBarHeight / 2.0);
        if (g.fill > 0) {
            p.setBrush(look.accent);
            p.drawRoundedRect(QRectF(g.bar.left(), g.bar.top(), g.fill, g.bar.height()), kBarHeight / 2.0,
                              kBarHeight / 2.0);
        }
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(font);
    p.setPen(state.hint ? look.muted : look.text);
    const QFontMetrics metrics(font);
    p.drawText(g.text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               metrics.elidedText(DrawnText(state), Qt::ElideRight, g.text.width()));
    return image;
}

StatusAction::StatusAction(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void StatusAction::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QFont underlined = font();
    underlined.setUnderline(true);
    p.setFont(underlined);
    p.setPen(StatusLineLook().accent.lighter(isDown() || underMouse() ? 130 : 100));
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
    if (hasFocus())
        DrawFocusRing(p, QRegion(rect()));
}

SkinStatusLine::SkinStatusLine(QWidget* parent) : QWidget(parent), m_action(new StatusAction(this))
{
    InstallSkinAccessibility();
    m_action->hide();
    connect(m_action, &QAbstractButton::clicked, this, &SkinStatusLine::ActionPressed);
}

void SkinStatusLine::SetBackground(const BitmapRegion* background)
{
    m_background = background;
    update();
}

void SkinStatusLine::SetHint(const QString& text)
{
    Show({text, -1, {}, true});
}

void SkinStatusLine::SetProgress(const QString& text, int percent)
{
    Show({text, percent, {}, false});
}

void SkinStatusLine::SetResult(const QString& text, const QString& action)
{
    Show({text, -1, action, false});
}

void SkinStatusLine::Show(StatusLineState state)
{
    const bool textChanged = state.text != m_state.text;
    const bool same = !textChanged && state.percent == m_state.percent && state.action == m_state.action
                      && state.hint == m_state.hint;
    m_state = std::move(state);
    if (same)
        return;
    // Each name or description set is an event a screen reader queues; a batch's progress told
    // as fast as it comes (and the action's unchanged texts with it) flooded the reader, which
    // then dropped the batch's result along with the rest.
    if (textChanged) {
        m_nameEvents.Changed(m_state.text);
        if (m_state.percent < 0)
            m_nameEvents.Flush();  // news and hints are told at once
    }
    m_action->setText(m_state.action);
    if (m_action->accessibleName() != m_state.action)
        m_action->setAccessibleName(m_state.action);
    if (const QString about = m_state.action.isEmpty() ? QString() : m_state.text;
        m_action->accessibleDescription() != about)
        m_action->setAccessibleDescription(about);
    // A hidden action gives up the focus; the window decides where it goes.
    m_action->setVisible(!m_state.action.isEmpty());
    m_action->setGeometry(ComputeStatusLineGeometry(size(), font(), m_state).action);
    update();
}

void SkinStatusLine::resizeEvent(QResizeEvent*)
{
    m_action->setGeometry(ComputeStatusLineGeometry(size(), font(), m_state).action);
}

void SkinStatusLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0),
                      RenderStatusLine(BackgroundUnder(this, parentWidget(), m_background), font(), m_state));
}
