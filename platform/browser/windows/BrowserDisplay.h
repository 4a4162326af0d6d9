#pragma once

#include "common/DesktopSession.h"

#include <QProcessEnvironment>
#include <QString>

// Where the browser's window lives in the session the program finds, and so
// how it can be hidden and shown again. Found by trying both ways in each
// session (see the README's notes on Wayland):
// - On an X server (an X11 session, or XWayland in a Wayland session that
//   offers one, as GNOME does) the window manager minimizes and restores the
//   window when the browser asks; under GNOME the restored window gets the
//   focus. As a native Wayland window under GNOME it minimizes but never
//   comes back: a Wayland client can ask to be minimized, not restored.
// - sway has no minimized windows at all, native or XWayland: the browser
//   runs as a native Wayland window and sway's own IPC moves it to the
//   scratchpad and back.
// - Any other Wayland session without an X server (weston, or a desktop
//   started without XWayland): a native window, which a program cannot bring
//   back once minimized. It is never hidden there: it stays in view and
//   takes each site in turn.
struct BrowserDisplay {
    enum class Route {
        X11,     // an X server's window: minimized and restored
        Wayland, // a native Wayland window: asked to minimize and restore
        Sway,    // a native Wayland window that sway's IPC hides and shows
    };
    Route route = Route::X11;
    QString swaySocket; // sway's IPC socket, for Route::Sway
    // The window is never hidden: the session could not show it again.
    bool keepsShown = false;

    bool operator==(const BrowserDisplay&) const = default;
};

// The route in `session`.
BrowserDisplay chooseBrowserDisplay(const DesktopSession& session);
// The route in the session this environment describes (see readDesktopSession).
BrowserDisplay chooseBrowserDisplay(const QProcessEnvironment& environment);
