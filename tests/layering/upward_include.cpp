// Compiled as part of motion/: the main window lies above it and must not be
// found.
#include "main_window/frmMain.h"

int probeUpward() {
    return 0;
}
