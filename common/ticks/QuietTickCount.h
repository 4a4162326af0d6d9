#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

// How a tick's rule becomes its quiet-tick count. Each periodic tick of the
// program counts up to a threshold it reads from the state, and acts when its
// counter has reached it; every tick before that is quiet (it changes nothing
// but its own counter, so it may run late). The tick decides with `reached`,
// and the count below asks the same question of the counter values ahead, in
// a few instructions however long the wait, so the timer can never sleep
// through a tick that acts.

// One more tick on a counter that stops at its top rather than wrapping round
// to a negative count.
inline std::int32_t countedTick(std::int32_t ticks) {
    return ticks < std::numeric_limits<std::int32_t>::max() ? ticks + 1 : ticks;
}

// Whether a counter at `counter` has reached `threshold`; a threshold that is
// not a number is reached at once.
inline bool reached(std::int32_t counter, double threshold) {
    return !(counter < threshold);
}

// How many of the counter values `counter`, countedTick(counter), ... come
// one after the other before one has reached `threshold`; at most `limit`.
inline int ticksBelow(double threshold, std::int32_t counter, int limit) {
    if (limit <= 0 || reached(counter, threshold))
        return 0;
    constexpr std::int32_t top = std::numeric_limits<std::int32_t>::max();
    // The counter stops at its top: a threshold above that is never reached.
    if (threshold > top)
        return limit;
    // Every whole number from the counter up to the threshold's ceiling.
    const std::int64_t below = static_cast<std::int64_t>(std::ceil(threshold)) - counter;
    return static_cast<int>(std::min<std::int64_t>(below, limit));
}
