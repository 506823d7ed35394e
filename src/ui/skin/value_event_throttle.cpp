/*
 * Spaces out value announcements by sending a change at once when the gap has passed and otherwise
 * holding the latest one for a single-shot timer. Sending goes either to a callback or to Qt's
 * accessibility events, and restarts the gap.
 */
#include "ui/skin/value_event_throttle.h"

#include <QAccessible>
#include <QElapsedTimer>

namespace {

int64_t MonotonicMs()
{
    static QElapsedTimer started = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return started.elapsed();
}

}  // namespace

ValueEventThrottle::ValueEventThrottle(QObject* control, Clock clock)
    : m_control(control), m_clock(clock ? std::move(clock) : Clock(MonotonicMs))
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Flush(); });
}

ValueEventThrottle::ValueEventThrottle(Tell tell, Clock clock) : ValueEventThrottle(nullptr, std::move(clock))
{
    m_tell = std::move(tell);
}

void ValueEventThrottle::SetClock(Clock clock)
{
    m_clock = clock ? std::move(clock) : Clock(MonotonicMs);
}

void ValueEventThrottle::Changed(const QVariant& value)
{
    if (m_sent && *m_sent == value) {
        // Back to what the reader last heard: nothing is left to tell.
        m_pending.reset();
        m_timer.stop();
        return;
    }
    const int64_t waited = m_clock() - m_sentAt;
    if (!m_sent || waited >= kMinimumGapMs) {
        m_pending.reset();
        m_timer.stop();
        Send(value);
        return;
    }
    m_pending = value;
    // A running timer is left alone, or a steady stream would postpone the event for ever. After a
    // send at 1000, changes at 1100 and 1200 lead to one event at about 1250, with the later
    // value.
    if (!m_timer.isActive())
        m_timer.start(int(kMinimumGapMs - waited));
}

void ValueEventThrottle::Flush()
{
    m_timer.stop();
    // Emptied before Send, so a callback that calls back in finds nothing pending.
    if (const std::optional<QVariant> value = std::exchange(m_pending, std::nullopt);
        value && value != m_sent)
        Send(*value);
}

void ValueEventThrottle::Send(const QVariant& value)
{
    m_sent = value;
    m_sentAt = m_clock();
    if (m_tell) {
        m_tell(value);
        return;
    }
    QAccessibleValueChangeEvent event(m_control, value);
    QAccessible::updateAccessibility(&event);
}
