#include "browsing/QuietBrowseTicks.h"

#include <limits>

int quietBrowseTicks(const MainWindowState& s, int limit) {
    if (!(s.BrowseTime > 0))
        return limit; // browsing is off: every tick only counts
    // The same saturating count and the same test as the tick itself.
    auto ticks = s.BrowseTicks;
    int quiet = 0;
    while (quiet < limit) {
        if (ticks < std::numeric_limits<decltype(ticks)>::max())
            ++ticks;
        if (!(ticks < s.PageSeconds))
            break; // this tick ends the period
        ++quiet;
    }
    return quiet;
}
