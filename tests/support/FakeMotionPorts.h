#pragma once

#include "common/MotionPorts.h"

#include <cstddef>
#include <vector>

// Test stand-ins for the pointer and the window. Their storage is reserved up front so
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
    bool available() const override { return reachable; }

    ScreenPoint pos{200, 200};
    bool reachable = true; // false: like a session whose pointer cannot be moved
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
