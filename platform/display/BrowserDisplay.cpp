#include "platform/display/BrowserDisplay.h"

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
