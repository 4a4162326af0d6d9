#pragma once

#include "common/MainWindowState.h"
#include "common/TimerPort.h"

// The pointer moved over the main window's own surface. While the mover runs,
// its wait starts again from now and its next tick restarts the timer once
// more; while it is idle nothing happens.
void Form_MouseMove(MainWindowState& s, TimerPort& tmMover);
