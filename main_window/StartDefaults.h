#pragma once

#include "common/MainWindowState.h"
#include "main_window/SettingsTable.h"

// Step 1 of start-up: the built-in values of the parameters (those of the
// settings table), the first step vector and the schedule, before anything
// stored is read.
inline void SetStartDefaults(MainWindowState& s) {
    s.DelayTicks = SettingsTable::TimeDelay.fallback;
    s.MouseSpeed = SettingsTable::Speed.fallback;
    s.RandomizeLevel = SettingsTable::Randomise.fallback;
    s.BrowseTime = SettingsTable::BrowseTime.fallback;
    s.StepX = 1;
    s.StepY = 1;
    s.MoverRestartPending = false;
    s.PauseSeconds = 60;
    s.WorkSeconds = 60;
    s.MoverTicks = 1;
    s.PhaseSeconds = 1;
}
