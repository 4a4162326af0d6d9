#include "common/RandomSource.h"

float ProgramRandom::next() {
    // The top 24 bits fill a float's mantissa exactly, so the result is
    // uniform on a 2^-24 grid and can never round up to 1.0.
    const std::uint32_t bits = static_cast<std::uint32_t>(engine_()) >> 8;
    return static_cast<float>(bits) * (1.0f / 16777216.0f);
}

RandomSource& programRandom() {
    static ProgramRandom instance;
    return instance;
}
