// Compiled as part of the main window's library: the platform is assembled
// beside main.cpp, and the window must not find its headers.
#include "platform/pointer/route/PointerRoute.h"

int probeWindowPlatform() {
    return 0;
}
