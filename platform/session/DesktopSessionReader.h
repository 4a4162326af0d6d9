#pragma once

#include "common/DesktopSession.h"

#include <QProcessEnvironment>
#include <QString>

// The session for this environment: the variables a session sets for its
// programs (WAYLAND_DISPLAY and XDG_SESSION_TYPE say Wayland, XDG_CURRENT_DESKTOP
// names the desktop, SWAYSOCK is sway's IPC socket, checked to exist, and
// DISPLAY an X server), and the name of Qt's window system ("xcb",
// "wayland", or anything else).
DesktopSession readDesktopSession(const QProcessEnvironment& environment,
                                  const QString& qtPlatform = {});

// The program's own session, read from its environment and, once the
// application exists, Qt's window system.
DesktopSession currentDesktopSession();
