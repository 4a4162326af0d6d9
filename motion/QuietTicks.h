#pragma once

#include "common/MainWindowState.h"

// How many of the coming mover ticks would do no more than count the wait
// (or, in a work period of the schedule, nothing at all) if the state stayed
// as it is now; at most `limit`. Such ticks touch no port and draw no random
// number, so running them late, one after the other, leaves the same state
// as running them on time: the mover's timer need not wake the program for
// them.
int quietMoverTicks(const MainWindowState& s, int limit);
