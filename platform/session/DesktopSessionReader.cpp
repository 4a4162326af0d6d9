/*
 * Builds a session description from environment variables and the name of Qt's window system. The
 * X server and window system are worked out for X11 and Wayland sessions alike, the sway socket
 * and desktop kind only for Wayland. The socket is looked up before the kind, because its presence
 * decides the kind when no desktop name is recognised.
 */
#include "platform/session/DesktopSessionReader.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QStringList>

namespace {

// The first recognised entry wins, whatever its letter case: "ubuntu:GNOME" skips "ubuntu" and
// gives Gnome, even with `sway` true.
DesktopSession::Kind waylandKind(const QStringList& desktops, bool sway) {
    for (const QString& desktop : desktops) {
        if (desktop.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0)
            return DesktopSession::Kind::Gnome;
        if (desktop.compare(QLatin1String("KDE"), Qt::CaseInsensitive) == 0)
            return DesktopSession::Kind::Kde;
        if (desktop.compare(QLatin1String("sway"), Qt::CaseInsensitive) == 0 ||
            desktop.compare(QLatin1String("wlroots"), Qt::CaseInsensitive) == 0)
            return DesktopSession::Kind::Wlroots;
    }
    return sway ? DesktopSession::Kind::Wlroots : DesktopSession::Kind::OtherWayland;
}

} // namespace

DesktopSession readDesktopSession(const QProcessEnvironment& environment,
                                  const QString& qtPlatform) {
    DesktopSession session;
    const bool wayland =
        !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty() ||
        environment.value(QStringLiteral("XDG_SESSION_TYPE")) == QLatin1String("wayland");
    session.xServer = !environment.value(QStringLiteral("DISPLAY")).isEmpty();
    if (qtPlatform == QLatin1String("xcb"))
        session.windows = DesktopSession::Windows::X11;
    else if (qtPlatform == QLatin1String("wayland"))
        session.windows = DesktopSession::Windows::Wayland;
    // The kind keeps its default here, and SWAYSOCK is ignored even if set.
    if (!wayland)
        return session;
    const QString sway = environment.value(QStringLiteral("SWAYSOCK"));
    if (!sway.isEmpty() && QFileInfo(sway).exists())
        session.swaySocket = sway;
    const QStringList desktops =
        environment.value(QStringLiteral("XDG_CURRENT_DESKTOP")).split(u':', Qt::SkipEmptyParts);
    session.kind = waylandKind(desktops, !session.swaySocket.isEmpty());
    return session;
}

DesktopSession currentDesktopSession() {
    // Before the application object exists the name is empty, so `windows` keeps its default.
    return readDesktopSession(QProcessEnvironment::systemEnvironment(),
                              qGuiApp ? QGuiApplication::platformName() : QString());
}
