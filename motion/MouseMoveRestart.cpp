#include "motion/MouseMoveRestart.h"

#include "motion/MoverTiming.h"

void Form_MouseMove(MainWindowState& s, TimerPort& tmMover) {
    if (!tmMover.isActive())
        return;
    s.MoverRestartPending = true;
    tmMover.stop();
    tmMover.setInterval(kMoverIntervalMs);
    s.MoverTicks = 0;
    tmMover.start();
}
