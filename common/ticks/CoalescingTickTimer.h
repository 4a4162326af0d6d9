#pragma once

#include "common/TimerPort.h"
#include "common/ticks/PreciseWakeUp.h"

#include <cstdint>
#include <functional>
#include <vector>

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
//
// A tick slept through that restarts a timer restarts it as of its own time,
// when a plain timer would have run it; restarting its own timer then leaves
// the periods where they were, so the quiet ticks planned after it still
// hold. Every other start counts from the clock's now.
//
// Timers whose ticks read what each other's ticks write are joined into one
// group: a wake-up, a settle or a change of any of them runs the due ticks of
// all of them in the order of their times, as plain timers would have run
// them, and then plans the wake-ups of all of them again.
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
    ~CoalescingTickTimer() override;
    CoalescingTickTimer(const CoalescingTickTimer&) = delete;
    CoalescingTickTimer& operator=(const CoalescingTickTimer&) = delete;

    // Puts `other` (and the timers already joined to it) into this timer's
    // group. The timers of a group run on one clock; where two ticks fall at
    // the same time, the timer joined first runs first. Join before starting.
    void join(CoalescingTickTimer& other);

    bool isActive() const override { return active_; }
    void start() override;
    void stop() override;
    // As with QTimer, a new period restarts a running timer.
    void setInterval(int ms) override;
    int interval() const { return intervalMs_; }

    // Runs every tick of the group whose time has come, earliest first. Call
    // before changing what the ticks read.
    void settle();
    // Sets the wake-ups of the group for the first ticks that may act. Call
    // after such a change.
    void replan();

    // Wraps a change to what the ticks of the group read: settles now,
    // replans when the outermost one ends.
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
    std::int64_t nextWakeAt() const { return wake_.isSet() ? wakeAt_ : -1; }
    // Wake-ups so far, for measuring.
    long wakeUps() const { return wakeUps_; }
    // What the wake-up does; for tests that run the clock themselves.
    void wake();

private:
    // What the timers of one group share. It lives in the timer that leads
    // the group (the first one joined) and moves to the next when that one
    // goes, so a group costs no allocation of its own.
    struct Group {
        std::vector<CoalescingTickTimer*> timers; // in the order they joined
        bool ticking = false;                     // a tick of the group is running
        // The timer of the running tick, and the time a start counts from
        // while it runs: the tick's own time for one slept through, else -1
        // for the clock's now.
        const CoalescingTickTimer* ticker = nullptr;
        std::int64_t tickAt = -1;
        int changeDepth = 0;
    };

    std::int64_t now() const;
    // The clock time of the next tick to run.
    std::int64_t nextTickAt() const { return anchor_ + (delivered_ + 1) * periodNs_; }
    // Runs the due ticks of the group; true when one of them may have acted
    // (it was not one of the quiet ticks planned), so every plan may be stale.
    bool settleGroup();
    // Takes the ticks of the current run of periods that are due at
    // `settledAt` into the settle; true when there are any.
    bool takeDueTicks(std::int64_t settledAt);
    void replanOwn(std::int64_t now);
    // Replans the group, or when `all` is false only the timers whose own
    // plan has run out; reads the clock once.
    void replanGroup(bool all);

    std::function<void()> tick_;
    QuietTicks quietTicks_;
    Clock clock_; // empty: the steady clock
    PreciseWakeUp wake_{*this};
    int intervalMs_ = 0;
    std::int64_t periodNs_ = 1'000'000;
    bool active_ = false;
    Group ownGroup_;
    Group* group_ = &ownGroup_;
    std::int64_t anchor_ = 0;    // clock time the current run of periods started
    std::int64_t delivered_ = 0; // ticks run since then
    std::int64_t planned_ = 0;   // quiet ticks still to sleep through
    std::int64_t wakeAt_ = -1;
    bool wakeAtSleepLimit_ = false; // the wake-up is for the longest sleep, not an act
    bool planStale_ = true;         // the wake-up no longer follows the plan
    unsigned generation_ = 0;       // changes on every start and stop
    // The settle under way: ticks still to run, whether more were missed,
    // when it began and the run of periods it began in.
    std::int64_t runnable_ = 0;
    bool late_ = false;
    std::int64_t settledAt_ = 0;
    unsigned settleGeneration_ = 0;
    long wakeUps_ = 0;
};
