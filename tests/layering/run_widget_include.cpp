// Compiled as part of the run's library: the run sits below the window, which
// is a view of it, and must not reach the window or any widget.
#include "main_window/frmMain.h"

int probeRunWidgets() {
    return 0;
}
