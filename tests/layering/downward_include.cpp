// Compiled as part of motion/: what lies in its own folder and below is there.
#include "common/MainWindowState.h"
#include "motion/MoverTick.h"

int probeDownward() {
    MainWindowState s;
    return quietMoverTicks(s, 1);
}
