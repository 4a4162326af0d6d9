#pragma once

#include "common/MotionPorts.h"
#include "common/PointerDevicePort.h"

#include <memory>

// How the program moves the pointer in the session it finds. Exactly one of
// the two is set.
struct PointerRoute {
    // Reads and moves the pointer itself (X11, through XTest).
    std::unique_ptr<CursorPort> cursor;
    // Only moves it (Wayland): the main window tracks where it is.
    std::unique_ptr<PointerDevicePort> device;
};

// In a Wayland session (even where XWayland offers a DISPLAY too), XTest
// would move only XWayland's own pointer: the compositor's virtual-pointer
// device where it offers one (wlroots compositors), else GNOME's
// remote-desktop session, which may still turn out to be missing (KDE): the
// device then says it is unavailable. Elsewhere the X server's pointer, or
// nothing (the cursor then says so).
PointerRoute choosePointerRoute();

// True for a Wayland session.
bool isWaylandSession();
