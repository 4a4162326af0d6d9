#include "motion/QuietTicks.h"

#include <limits>

int quietMoverTicks(const MainWindowState& s, int limit) {
    if (s.WorkPhase)
        return limit; // the tick returns at once
    if (s.MoverRestartPending)
        return 0; // the next tick restarts the timer
    // The same test and the same saturating count as the tick itself.
    const double wait = s.DelayTicks + s.ExtraDelay;
    auto ticks = s.MoverTicks;
    int quiet = 0;
    while (quiet < limit && wait > ticks) {
        ++quiet;
        if (ticks < std::numeric_limits<decltype(ticks)>::max())
            ++ticks;
    }
    return quiet;
}
