#pragma once

#include <QBasicTimer>
#include <QObject>
#include <cstdint>

class CoalescingTickTimer;

// The Qt timer behind one coalescing timer's wake-ups: a precise timer that
// fires at the clock time it is set for or up to a millisecond after, never
// before. A wake-up that follows the last one by the same wait leaves the Qt
// timer running, and it simply fires again: the steady rhythm of the moves
// costs no Qt timer restart per move.
class PreciseWakeUp final : public QObject {
public:
    // `owner` is woken through CoalescingTickTimer::wake and must outlive this.
    explicit PreciseWakeUp(CoalescingTickTimer& owner) : owner_(owner) {}

    // Sets the wake-up for clock time `at` (nanoseconds), the clock reading `now`.
    void set(std::int64_t at, std::int64_t now);
    // The wake-up set has come; the Qt timer may run on for the next one.
    void come() { set_ = false; }
    // No wake-up at all.
    void cancel();
    bool isSet() const { return set_; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    CoalescingTickTimer& owner_;
    QBasicTimer timer_;
    bool set_ = false;
    std::int64_t everyNs_ = 0;   // the running Qt timer's period
    std::int64_t firesNext_ = 0; // no later than the running Qt timer's next time
};
