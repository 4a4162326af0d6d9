#pragma once

#include "common/DesktopSession.h"
#include "common/MotionPorts.h"
#include "common/PointerDevicePort.h"
#include "common/RestoreTokenPort.h"

#include <memory>
#include <vector>

// How the program moves the pointer in the session it finds. Exactly one of
// the two is set.
struct PointerRoute {
    // Reads and moves the pointer itself (X11, through XTest).
    std::unique_ptr<CursorPort> cursor;
    // Only moves it (Wayland): the main window tracks where it is.
    std::unique_ptr<PointerDevicePort> device;
};

// The ways to the pointer in a Wayland session, in the order a desktop that
// does not say which it is gets them. The first two are Wayland globals that
// answer at once; the last two answer later, on the session bus.
enum class PointerWay {
    VirtualPointer, // the wlroots compositors' virtual-pointer device
    FakeInput,      // KWin's fake-input device, offered to the installed program only
    RemoteDesktop,  // GNOME's remote-desktop session of mutter
    Portal,         // the desktop's remote-desktop portal (it may ask the user)
};

// Every way, in the order a session of `kind` tries them: the desktop's own
// first (GNOME: mutter's session, which asks no one, before the portal;
// KDE Plasma: fake input, then the portal; wlroots: the virtual pointer),
// then the others in the order above. Only the first that works is used, and
// no compositor offers two of the first three, so the order changes what is
// asked first, not what is found; a session that names the wrong desktop
// still finds its own way further down.
std::vector<PointerWay> pointerWays(DesktopSession::Kind kind);

// In a Wayland session (even where XWayland offers a DISPLAY too), XTest
// would move only XWayland's own pointer. There, the ways in the session's
// order: those that answer at once are asked up to the first that answers
// later, and the first offered is the route; from there on the ways are
// tried in turn as each turns out missing (the portal keeps its consent token
// in `tokens`). Where the session bus was found silent at start (see
// SessionBusCheck.h), the bus's ways are left out, and where no other way
// works the device says that the bus is silent. Where none works the device
// says so. Outside Wayland, the X server's pointer, or nothing (the cursor
// then says so).
PointerRoute choosePointerRoute(const DesktopSession& session,
                                std::shared_ptr<RestoreTokenPort> tokens = {});
