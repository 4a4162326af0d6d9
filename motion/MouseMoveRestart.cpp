/*
 * Zeroes the counted wait and leaves a flag that makes tmMover_Timer restart the timer once more.
 */
#include "motion/MouseMoveRestart.h"

#include "motion/MoverTiming.h"

void Form_MouseMove(MainWindowState& s, TimerPort& tmMover) {
    if (!tmMover.isActive())
        return;
    s.MoverRestartPending = true;
    s.MoverTicks = 0;
    restartMoverTimer(tmMover);
}
