#pragma once

#include "browsing/SiteRotation.h"
#include "common/BrowsePeriodPort.h"
#include "common/MainWindowState.h"

// The site rotation behind the mover's bounce, as the run wires it: each
// restart gives the current site of `s` its whole browse time; the restarts
// are counted.
struct FakeRotation final : BrowsePeriodPort {
    explicit FakeRotation(MainWindowState& state) : s(state) {}
    void restartPeriod() override {
        ++restarts;
        restartBrowsePeriod(s);
    }
    MainWindowState& s;
    int restarts = 0;
};
