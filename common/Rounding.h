#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

// Every fractional-to-whole conversion in the program goes to the nearest
// whole number, a half to the even neighbour.
inline double roundHalfEven(double v) {
    return std::nearbyint(v); // default rounding mode is to-nearest-even
}

// Rounded into 16 bits. Values beyond the range are clamped to its ends
// rather than wrapping, so a huge speed gives the largest step, not a wild one.
inline std::int16_t roundToInt16(double v) {
    if (std::isnan(v))
        return 0;
    const double r = roundHalfEven(v);
    if (r >= std::numeric_limits<std::int16_t>::max())
        return std::numeric_limits<std::int16_t>::max();
    if (r <= std::numeric_limits<std::int16_t>::min())
        return std::numeric_limits<std::int16_t>::min();
    return static_cast<std::int16_t>(r);
}

// Rounded into 32 bits, or nothing when the value does not fit (or is NaN).
inline std::optional<std::int32_t> roundToInt32(double v) {
    if (!std::isfinite(v))
        return std::nullopt;
    const double r = roundHalfEven(v);
    if (r > std::numeric_limits<std::int32_t>::max() ||
        r < std::numeric_limits<std::int32_t>::min())
        return std::nullopt;
    return static_cast<std::int32_t>(r);
}
