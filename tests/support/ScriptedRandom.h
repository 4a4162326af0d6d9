#pragma once

#include "common/RandomSource.h"

#include <cstddef>
#include <initializer_list>
#include <vector>

// Hands out the scripted numbers in order, then `after` for ever: by default
// a neutral 0.5 that triggers no drift; built from a list, the list's last
// number. Drawing allocates nothing.
class ScriptedRandom final : public RandomSource {
public:
    ScriptedRandom() = default;
    ScriptedRandom(std::initializer_list<float> values)
        : script(values), after(values.size() ? *(values.end() - 1) : 0.0f) {}

    float next() override {
        ++draws;
        return index < script.size() ? script[index++] : after;
    }

    std::vector<float> script;
    std::size_t index = 0;
    float after = 0.5f;
    int draws = 0;
};
