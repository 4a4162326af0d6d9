#pragma once

#include "common/MainWindowState.h"

// Step 1 of start-up: the built-in values of the parameters, the first step
// vector and the schedule, before anything stored is read.
inline void SetStartDefaults(MainWindowState& s) {
    s.DelayTicks = 1;
    s.MouseSpeed = 3;
    s.RandomizeLevel = 200;
    s.BrowseTime = 10;
    s.StepX = 1;
    s.StepY = 1;
    s.MoverRestartPending = false;
    s.PauseSeconds = 60;
    s.WorkSeconds = 60;
    s.MoverTicks = 1;
    s.PhaseSeconds = 1;
}
