#pragma once

#include "common/BrowserPort.h"

#include <QStringList>
#include <cstdint>
#include <memory>

// The four parameters the user sets with the fields and the slider, kept
// between runs.
struct ParameterState {
    std::int32_t DelayTicks = 0; // delay between moves, in 100-ms ticks
    double MouseSpeed = 0;       // pixels per move
    double RandomizeLevel = 0;   // 0 to 1000
    double BrowseTime = 0;       // seconds per site; -1 = browsing off
};

// The mover's own: its step, its wait and the screen it bounds the pointer by.
struct MotionState {
    std::int16_t StepX = 0; // pixels per move, horizontal (negative = left)
    std::int16_t StepY = 0; // pixels per move, vertical (negative = up)
    double ExtraDelay = 0;  // random extra wait, in ticks
    bool MoverRestartPending = false;
    std::int32_t MoverTicks = 0; // motion ticks since the last move
    std::int32_t ScreenWidth = 0;
    std::int32_t ScreenHeight = 0;
};

// The site rotation's: its count, the current period, the list and the browser.
struct RotationState {
    std::int32_t BrowseTicks = 0;        // seconds since the last completed period
    double PageSeconds = 0;              // length of the current browse period
    QStringList SiteList;                // replaced as a whole, never edited in place
    std::unique_ptr<Browser> BrowserApp; // created on the first due site
};

// The work/pause schedule's.
struct ScheduleState {
    double PauseSeconds = 0;       // pause length, seconds
    double WorkSeconds = 0;        // work length, seconds
    bool WorkPhase = false;        // cursor at rest while true
    std::int32_t PhaseSeconds = 0; // ticks in the current phase
};

// The state of one run of the program, made of the parts of its subsystems,
// which read each other's fields. Created zeroed; the start-up sequence sets
// the start values. The run owns the one instance and changes it only under
// its timers' Change; nothing keeps a copy of it.
struct MainWindowState : ParameterState, MotionState, RotationState, ScheduleState {};
