#pragma once

#include "common/MainWindowState.h"
#include "common/PagePort.h"

#include <cstdint>

// One tick of tmTimer (every second while the schedule runs): counts the
// current phase and, when it has run its length, switches between work (cursor
// at rest, start page) and pause (cursor moving, run page). It touches no
// timer: the motion engine reads WorkPhase on its own ticks.
void tmTimer_Timer(MainWindowState& s, PagePort& pages);

// What one schedule tick does, decided from the state alone before it acts.
struct ScheduleTickDecision {
    bool endsPhase = false;        // switches between work and pause
    std::int32_t counterAfter = 0; // PhaseSeconds once the tick is over
};

// The decision of a tick on the state `s` with its phase count at `phaseSeconds`.
ScheduleTickDecision decideScheduleTick(const MainWindowState& s, std::int32_t phaseSeconds);

// How many of the coming schedule ticks would only count the current phase
// if the state stayed as it is now; at most `limit`. Running such ticks late,
// one after the other, leaves the same state as running them on time: the
// schedule's timer need not wake the program for them.
int quietScheduleTicks(const MainWindowState& s, int limit);
