#pragma once

#include "common/BrowserPort.h"

#include <QStringList>
#include <cstdint>
#include <memory>

class dlgEditSites;

// The main window's state record, shared by the motion, the rotation, the
// schedule and the parameter fields. Created zeroed with the window; the
// start-up sequence sets the start values. Nothing keeps a copy of it.
struct MainWindowState {
    std::int16_t StepX = 0;      // pixels per move, horizontal (negative = left)
    std::int16_t StepY = 0;      // pixels per move, vertical (negative = up)
    std::int32_t DelayTicks = 0; // delay between moves, in 100-ms ticks
    double ExtraDelay = 0;       // random extra wait, in ticks
    double MouseSpeed = 0;       // pixels per move
    double RandomizeLevel = 0;   // 0 to 1000
    double BrowseTime = 0;       // seconds per site; -1 = browsing off
    bool MoverRestartPending = false;
    double PauseSeconds = 0;       // schedule: pause length, seconds
    double WorkSeconds = 0;        // schedule: work length, seconds
    bool WorkPhase = false;        // schedule: cursor at rest while true
    std::int32_t PhaseSeconds = 0; // schedule: ticks in the current phase
    std::int32_t MoverTicks = 0;   // motion ticks since the last move
    std::int32_t BrowseTicks = 0;  // seconds since the last completed period
    double PageSeconds = 0;        // length of the current browse period
    QStringList SiteList;          // replaced as a whole, never edited in place
    std::int32_t ScreenWidth = 0;
    std::int32_t ScreenHeight = 0;
    std::unique_ptr<Browser> BrowserApp; // created on the first due site
    dlgEditSites* SitesEditor = nullptr; // owned by the main window (Qt parent)
};
