#include "schedule/QuietScheduleTicks.h"

#include <limits>

int quietScheduleTicks(const MainWindowState& s, int limit) {
    // The same length, the same test and the same full counter as the tick.
    const double length = s.WorkPhase ? s.WorkSeconds : s.PauseSeconds;
    auto ticks = s.PhaseSeconds;
    int quiet = 0;
    while (quiet < limit && static_cast<double>(ticks) < length &&
           ticks != std::numeric_limits<decltype(ticks)>::max()) {
        ++ticks;
        ++quiet;
    }
    return quiet;
}
