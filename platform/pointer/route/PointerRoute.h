#pragma once

#include "common/DesktopSession.h"
#include "common/MotionPorts.h"
#include "common/PointerDevicePort.h"
#include "common/RestoreTokenPort.h"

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
// would move only XWayland's own pointer. There, in this order: the
// compositor's virtual-pointer device (wlroots compositors), KWin's fake-input
// device (KDE Plasma, offered to the installed program only), GNOME's
// remote-desktop session, the desktop's remote-desktop portal (KDE Plasma
// when fake input is not offered, and others; it keeps its consent token in
// `tokens`). No compositor offers two of the first three; the two Wayland
// globals answer at once, so they are asked first; GNOME and the portal
// answer later on the session bus, and the portal is tried only once GNOME's
// interface turns out missing. Where the session bus was found silent at
// start (see SessionBusCheck.h), the device says so instead. Where none works
// the device says so. Outside Wayland, the X server's pointer, or nothing
// (the cursor then says so).
PointerRoute choosePointerRoute(const DesktopSession& session,
                                std::shared_ptr<RestoreTokenPort> tokens = {});
