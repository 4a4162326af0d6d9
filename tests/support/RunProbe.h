#pragma once

#include "main_window/run/Run.h"

#include <cstdint>
#include <functional>

// The tests' way into a run beyond its intents. A test may set up a state no
// user reaches quickly (a long wait count, a large step), and drive the three
// timers on a clock of its own.
class RunProbe {
public:
    // Changes the run's state directly, under the timers' Change as the
    // run's own intents do, so the ticks already due count under the old state.
    template <class Edit> static void change(Run& run, Edit edit) {
        CoalescingTickTimer::Change change(run.tmMover_);
        edit(run.s_);
    }
    // The timers themselves: their wake-ups, for a test that runs their clock.
    static CoalescingTickTimer& moverTimer(Run& run) { return run.tmMover_; }
    static CoalescingTickTimer& browseTimer(Run& run) { return run.tmBrowse_; }
    static CoalescingTickTimer& scheduleTimer(Run& run) { return run.tmTimer_; }

    // The run's timer that wakes first, or none.
    static CoalescingTickTimer* nextToWake(Run& run) {
        CoalescingTickTimer* next = nullptr;
        for (CoalescingTickTimer* t : {&run.tmMover_, &run.tmBrowse_, &run.tmTimer_})
            if (t->nextWakeAt() >= 0 && (!next || t->nextWakeAt() < next->nextWakeAt()))
                next = t;
        return next;
    }
    // On a hand-run clock `now`: runs the wake-ups due up to `end` (with
    // `atEnd` false, only those before it), then sets the clock to `end`.
    // `afterWake` looks after each wake-up.
    static void wakeUntil(Run& run, std::int64_t& now, std::int64_t end,
                          const std::function<void()>& afterWake = {}, bool atEnd = true) {
        for (CoalescingTickTimer* next = nextToWake(run);
             next && (next->nextWakeAt() < end || (atEnd && next->nextWakeAt() == end));
             next = nextToWake(run)) {
            now = next->nextWakeAt();
            next->wake();
            if (afterWake)
                afterWake();
        }
        now = end;
    }
};
