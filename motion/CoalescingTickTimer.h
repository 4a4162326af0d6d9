#pragma once

#include "common/TimerPort.h"

#include <QTimer>
#include <cstdint>
#include <functional>

// A periodic timer that wakes the program only for the ticks that may do
// something. Before each wake-up it asks how many of the coming ticks are
// quiet (change nothing but what the ticks alone read) and sleeps through
// them. They still run, in order and through the same tick function, when the
// wake-up comes or when something is about to change what they would do
// (`settle`). So every tick has the effect it would have on a plain periodic
// timer, and the ticks that act come at the same times, with a fraction of
// the wake-ups.
//
// A tick that comes later than a plain timer's would, for example after the
// machine slept, is run once and the period starts again from then, as Qt's
// own timers do.
class CoalescingTickTimer final : public TimerPort {
public:
    // How many of the coming ticks are quiet, at most `limit`.
    using QuietTicks = std::function<int(int limit)>;
    // A monotonic clock in nanoseconds; the default is the steady clock, the
    // one Qt's timers run on.
    using Clock = std::function<std::int64_t()>;

    // The most ticks slept through at once, so even a change nobody announced
    // is seen within a second at the mover's period.
    static constexpr int kMaxQuietTicks = 10;

    CoalescingTickTimer(std::function<void()> tick, QuietTicks quietTicks, Clock clock = {});

    bool isActive() const override { return active_; }
    void start() override;
    void stop() override;
    // As with QTimer, a new period restarts a running timer.
    void setInterval(int ms) override;
    int interval() const { return intervalMs_; }

    // Runs every tick whose time has come. Call before changing what the
    // ticks read.
    void settle();
    // Sets the wake-up for the first tick that may act. Call after such a
    // change.
    void replan();

    // Wraps a change to what the ticks read: settles now, replans when the
    // outermost one ends.
    class Change {
    public:
        explicit Change(CoalescingTickTimer& timer);
        ~Change();
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;

    private:
        CoalescingTickTimer& timer_;
    };

    // When the next wake-up is due on the clock; -1 when none is set.
    std::int64_t nextWakeAt() const { return wake_.isActive() ? wakeAt_ : -1; }
    // Wake-ups so far, for measuring.
    long wakeUps() const { return wakeUps_; }
    // What the wake-up does; for tests that run the clock themselves.
    void wake();

private:
    std::int64_t periodNs() const;

    std::function<void()> tick_;
    QuietTicks quietTicks_;
    Clock clock_;
    QTimer wake_;
    int intervalMs_ = 0;
    bool active_ = false;
    bool ticking_ = false;
    int changeDepth_ = 0;
    std::int64_t anchor_ = 0;    // clock time the current run of periods started
    std::int64_t delivered_ = 0; // ticks run since then
    std::int64_t planned_ = 0;   // quiet ticks still to sleep through
    std::int64_t wakeAt_ = -1;
    unsigned generation_ = 0; // changes on every start and stop
    long wakeUps_ = 0;
};
