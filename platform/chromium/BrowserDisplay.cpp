#include "platform/chromium/BrowserDisplay.h"

#include <QFileInfo>

BrowserDisplay chooseBrowserDisplay(const QProcessEnvironment& environment) {
    const bool wayland =
        !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty() ||
        environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland");
    if (!wayland)
        return {BrowserDisplay::Route::X11, {}};
    const QString sway = environment.value(QStringLiteral("SWAYSOCK"));
    if (!sway.isEmpty() && QFileInfo(sway).exists())
        return {BrowserDisplay::Route::Sway, sway};
    if (!environment.value(QStringLiteral("DISPLAY")).isEmpty())
        return {BrowserDisplay::Route::X11, {}};
    return {BrowserDisplay::Route::Wayland, {}, true};
}

QStringList browserDisplayArguments(const BrowserDisplay& display) {
    // Said outright: left to itself, what the browser picks depends on how
    // it was built and on what else the session offers.
    if (display.route == BrowserDisplay::Route::X11)
        return {QStringLiteral("--ozone-platform=x11")};
    return {QStringLiteral("--ozone-platform=wayland")};
}
