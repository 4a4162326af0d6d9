#pragma once

#include "common/MainWindowState.h"

// How many of the coming schedule ticks would only count the current phase
// if the state stayed as it is now; at most `limit`. Such ticks show no page
// and leave WorkPhase alone, so running them late, one after the other,
// leaves the same state as running them on time: the schedule's timer need
// not wake the program for them.
int quietScheduleTicks(const MainWindowState& s, int limit);
