#pragma once

#include <cstdint>
#include <limits>

// How a tick's rule becomes its quiet-tick count. Each periodic tick of the
// program first decides, from the state alone, what it will do; that decision
// says whether the tick is quiet (it changes nothing but its own counter, so
// it may run late) and what it leaves the counter at. The tick acts on that
// decision, and the count below asks the same decision for the ticks ahead,
// so the timer can never sleep through a tick that acts.

// How many of the coming ticks are quiet, at most `limit`, if nothing but the
// tick's own counter changes meanwhile. `decide(counter)` is the tick's own
// decision with its counter at that value; it returns an object with
// `quiet()` and `counterAfter`.
template <class Counter, class Decide>
int countQuietTicks(Counter counter, int limit, Decide decide) {
    int quiet = 0;
    while (quiet < limit) {
        const auto decision = decide(counter);
        if (!decision.quiet())
            break;
        counter = decision.counterAfter;
        ++quiet;
    }
    return quiet;
}

// One more tick on a counter that stops at its top rather than wrapping round
// to a negative count.
inline std::int32_t countedTick(std::int32_t ticks) {
    return ticks < std::numeric_limits<std::int32_t>::max() ? ticks + 1 : ticks;
}
