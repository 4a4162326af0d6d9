#include "platform/PointerRoute.h"

#include "platform/wayland/MutterRemoteDesktop.h"
#include "platform/wayland/WlrVirtualPointer.h"
#include "platform/x11/X11Cursor.h"

#include <QByteArray>
#include <QtGlobal>

bool isWaylandSession() {
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           qgetenv("XDG_SESSION_TYPE") == QByteArrayLiteral("wayland");
}

PointerRoute choosePointerRoute() {
    PointerRoute route;
    if (!isWaylandSession()) {
        route.cursor = std::make_unique<X11Cursor>();
        return route;
    }
    // No compositor offers both. The Wayland global answers at once; the
    // session bus answers later, so GNOME is the one left to find out.
    auto wlroots = std::make_unique<WlrVirtualPointer>();
    if (wlroots->available())
        route.device = std::move(wlroots);
    else
        route.device = std::make_unique<MutterRemoteDesktop>();
    return route;
}
