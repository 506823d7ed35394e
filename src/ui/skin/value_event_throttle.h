#pragma once

#include <QTimer>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <optional>

class QObject;

/// Tells assistive technology a control's value as it changes, but at most once a quarter of a
/// second and never the same value twice in a row: a reader that hears every chunk of a batch
/// says nothing else. A change held back is told when its quarter is over. UI thread only.
class ValueEventThrottle {
public:
    using Clock = std::function<int64_t()>;  // milliseconds, never going back
    static constexpr int64_t kMinimumGapMs = 250;

    using Tell = std::function<void(const QVariant& value)>;

    /// Events are sent for control; clock defaults to a monotonic one.
    explicit ValueEventThrottle(QObject* control, Clock clock = {});
    /// Each change let through is handed to tell instead (a name that follows a batch's progress).
    explicit ValueEventThrottle(Tell tell, Clock clock = {});

    /// The control's value is now value.
    void Changed(const QVariant& value);
    /// Replaces the clock (tests step time by hand).
    void SetClock(Clock clock);
    /// Whether a change waits for its quarter to end.
    bool Pending() const { return m_pending.has_value(); }
    /// Sends a held-back change now, as the end of its quarter does.
    void Flush();

private:
    void Send(const QVariant& value);

    QObject* m_control = nullptr;  // not owned: the throttle is a member of it
    Tell m_tell;
    Clock m_clock;
    std::optional<QVariant> m_sent;
    std::optional<QVariant> m_pending;
    int64_t m_sentAt = 0;
    QTimer m_timer;
};
