#pragma once

#include "common/MainWindowState.h"
#include "common/MotionPorts.h"
#include "common/RandomSource.h"
#include "common/TimerPort.h"

// Everything one tick of the mover reaches outside the state record.
struct MoverPorts {
    CursorPort& cursor;
    WindowPort& window;
    TimerPort& tmMover;
    RandomSource& random;
};

// One 100-ms tick of the mover timer: counts the wait, and when it is over
// moves the cursor one step, lets the wait and the step drift at random and
// turns the step around at the bounds (the window while it is shown normally,
// the screen otherwise). Keeps no state of its own and allocates nothing.
void tmMover_Timer(MainWindowState& s, const MoverPorts& p);
