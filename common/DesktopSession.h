#pragma once

#include <QString>

// The desktop session the program runs in, as the session told it at start:
// read once (platform/session/DesktopSessionReader.h) and handed to what chooses by
// it, so every choice sees the same session.
struct DesktopSession {
    enum class Kind {
        X11,          // an X server's session
        Gnome,        // GNOME on Wayland (mutter)
        Wlroots,      // a wlroots compositor on Wayland, sway among them
        Kde,          // KDE Plasma on Wayland (KWin)
        OtherWayland, // any other Wayland compositor
    };
    // Where the program's own windows live: Qt's window system, which in a
    // Wayland session may be XWayland's X server.
    enum class Windows { Other, X11, Wayland };

    Kind kind = Kind::X11;
    // sway's IPC socket, where sway set one and it exists; else empty.
    QString swaySocket;
    // An X server is there for clients (DISPLAY; XWayland in a Wayland session).
    bool xServer = false;
    Windows windows = Windows::Other;

    bool wayland() const { return kind != Kind::X11; }
    bool operator==(const DesktopSession&) const = default;
};
