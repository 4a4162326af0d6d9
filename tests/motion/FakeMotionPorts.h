#pragma once

#include "common/RandomSource.h"
#include "common/TimerPort.h"
#include "motion/MotionPorts.h"

#include <cstddef>
#include <vector>

// Test stand-ins for the mover's ports. Their storage is reserved up front so
// that a tick driven through them allocates nothing of its own.

// A pointer that goes where it is sent; reads can be made to fail.
class FakeCursor final : public CursorPort {
public:
    FakeCursor() { moves.reserve(100000); }

    bool read(ScreenPoint& p) override {
        ++reads;
        if (failReadsFrom >= 0 && reads > failReadsFrom)
            return false;
        p = pos;
        return true;
    }
    bool moveTo(int x, int y) override {
        moves.push_back({x, y});
        pos = {x, y};
        return true;
    }
    bool available() const override { return true; }

    ScreenPoint pos{200, 200};
    std::vector<ScreenPoint> moves;
    int reads = 0;
    int failReadsFrom = -1; // reads after this many fail; -1: none fail
};

class FakeWindow final : public WindowPort {
public:
    bool rect(ScreenRect& r) override {
        if (rectFails)
            return false;
        r = frame;
        return true;
    }
    WindowShowState state() const override { return showState; }

    ScreenRect frame{100, 100, 400, 300};
    WindowShowState showState = WindowShowState::Normal;
    bool rectFails = false;
};

// Records every call in order.
class FakeTimer final : public TimerPort {
public:
    enum class Op { Start, Stop, Interval };
    struct Call {
        Op op;
        int ms;
        bool operator==(const Call&) const = default;
    };

    FakeTimer() { calls.reserve(100000); }

    bool isActive() const override { return active; }
    void start() override {
        active = true;
        calls.push_back({Op::Start, 0});
    }
    void stop() override {
        active = false;
        calls.push_back({Op::Stop, 0});
    }
    void setInterval(int ms) override {
        interval = ms;
        calls.push_back({Op::Interval, ms});
    }

    bool active = true;
    int interval = 100;
    std::vector<Call> calls;
};

// Hands out the scripted numbers in order, then a neutral 0.5 that triggers
// no drift.
class ScriptedRandom final : public RandomSource {
public:
    float next() override {
        ++draws;
        return index < script.size() ? script[index++] : 0.5f;
    }

    std::vector<float> script;
    std::size_t index = 0;
    int draws = 0;
};
