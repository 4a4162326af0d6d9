#pragma once

#include "common/BrowsePeriodPort.h"
#include "common/MainWindowState.h"
#include "common/MotionPorts.h"
#include "common/RandomSource.h"
#include "common/TimerPort.h"

#include <cstdint>

// Everything one tick of the mover reaches outside the state record.
struct MoverPorts {
    CursorPort& cursor;
    WindowPort& window;
    TimerPort& tmMover;
    RandomSource& random;
    // A bounce gives the current site its whole browse time.
    BrowsePeriodPort& rotation;
};

// One 100-ms tick of the mover timer: counts the wait, and when it is over
// moves the cursor one step, lets the wait and the step drift at random and
// turns the step around at the bounds (the window while it is shown normally,
// the screen otherwise). Keeps no state of its own and allocates nothing.
void tmMover_Timer(MainWindowState& s, const MoverPorts& p);

// What one mover tick does, decided from the state alone before it acts.
struct MoverTickDecision {
    bool hold = false;             // a work period of the schedule: nothing at all
    bool restart = false;          // a restart is pending: the timer starts again
    bool move = false;             // the wait is over: the cursor moves (else the wait is counted)
    std::int32_t counterAfter = 0; // MoverTicks once the tick is over
};

// The decision of a tick on the state `s` with its wait count at `moverTicks`.
MoverTickDecision decideMoverTick(const MainWindowState& s, std::int32_t moverTicks);

// How many of the coming mover ticks are quiet if the state stayed as it is
// now; at most `limit`. Running such ticks late, one after the other, leaves
// the same state as running them on time: the mover's timer need not wake the
// program for them.
int quietMoverTicks(const MainWindowState& s, int limit);

// How many of the coming mover ticks its timer may sleep through if the state
// stayed as it is now; at most `limit`. Besides the quiet ticks, a pending
// restart's tick that does not move: the timer restarts itself as of the time
// a tick slept through was due, which leaves the next ticks where they were,
// so the tick run late has the effect it has on time.
int sleepableMoverTicks(const MainWindowState& s, int limit);
