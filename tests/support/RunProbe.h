#pragma once

#include "main_window/run/Run.h"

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
};
