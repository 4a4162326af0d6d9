#pragma once

#include <cstdint>
#include <random>

// Where the motion engine and the site rotation draw their random numbers.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // Next uniform single-precision number in [0, 1); 1.0 never comes out.
    virtual float next() = 0;
};

// The program's one generator. It is never seeded from outside, so every run
// starts from the same state.
class ProgramRandom final : public RandomSource {
public:
    ProgramRandom() : engine_(kSeed) {}
    float next() override;

    static constexpr std::uint32_t kSeed = 0x5EED2700u;

private:
    std::mt19937 engine_;
};

// The shared instance used by the running program.
RandomSource& programRandom();
