#pragma once

#include "common/MainWindowState.h"

// How many of the coming rotation ticks would only count the second (the
// period is not over, or browsing is off) if the state stayed as it is now;
// at most `limit`. Such ticks draw no random number and touch no browser, so
// running them late, one after the other, leaves the same state as running
// them on time: the rotation's timer need not wake the program for them.
int quietBrowseTicks(const MainWindowState& s, int limit);
