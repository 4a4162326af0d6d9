/*
 * Decides from the environment whether to set a Qt variable, sets it on construction and removes
 * it on release only if it was set here.
 */
#include "platform/qt/XWaylandInput.h"

namespace {
constexpr char kNoXi2[] = "QT_XCB_NO_XI2";
}

bool wantsCoreInputOnXWayland(const QProcessEnvironment& environment) {
    if (environment.contains(QLatin1String(kNoXi2)))
        return false; // the user's own choice stands
    if (environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty())
        return false; // an X11 session: its X server is no XWayland
    const QString platform = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    return platform.isEmpty() || platform.startsWith(QLatin1String("xcb"));
}

CoreInputOnXWayland::CoreInputOnXWayland() {
    if (wantsCoreInputOnXWayland(QProcessEnvironment::systemEnvironment()))
        set_ = qputenv(kNoXi2, "1");
}

void CoreInputOnXWayland::release() {
    if (set_)
        qunsetenv(kNoXi2);
    // A later call, such as the destructor's after an explicit release, then leaves the variable
    // alone.
    set_ = false;
}
