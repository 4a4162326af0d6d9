/*
 * Picks the route for the browser's window from the session, the first test that matches deciding.
 */
#include "platform/browser/windows/BrowserDisplay.h"

#include "platform/session/DesktopSessionReader.h"

BrowserDisplay chooseBrowserDisplay(const DesktopSession& session) {
    if (!session.wayland())
        return {BrowserDisplay::Route::X11, {}};
    // Tested before the X server: sway cannot minimize XWayland windows either, so its socket must
    // win.
    if (!session.swaySocket.isEmpty())
        return {BrowserDisplay::Route::Sway, session.swaySocket};
    if (session.xServer)
        return {BrowserDisplay::Route::X11, {}};
    return {BrowserDisplay::Route::Wayland, {}, true};
}

BrowserDisplay chooseBrowserDisplay(const QProcessEnvironment& environment) {
    return chooseBrowserDisplay(readDesktopSession(environment));
}
