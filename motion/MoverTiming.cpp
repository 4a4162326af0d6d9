/*
 * Begins a full new mover period by stopping the timer first.
 */
#include "motion/MoverTiming.h"

#include "common/TimerPort.h"

void restartMoverTimer(TimerPort& tmMover) {
    tmMover.stop();
    tmMover.setInterval(kMoverIntervalMs);
    tmMover.start();
}
