#include "platform/pointer/route/PointerRoute.h"

#include "platform/pointer/route/PointerDeviceChain.h"
#include "platform/pointer/wayland/KWinFakeInput.h"
#include "platform/pointer/wayland/MutterRemoteDesktop.h"
#include "platform/pointer/wayland/PortalRemoteDesktop.h"
#include "platform/pointer/wayland/WlrVirtualPointer.h"
#include "platform/pointer/x11/X11Cursor.h"
#include "platform/session/SessionBusCheck.h"

PointerRoute choosePointerRoute(const DesktopSession& session,
                                std::shared_ptr<RestoreTokenPort> tokens) {
    PointerRoute route;
    if (!session.wayland()) {
        route.cursor = std::make_unique<X11Cursor>();
        return route;
    }
    auto wlroots = std::make_unique<WlrVirtualPointer>();
    if (wlroots->available()) {
        route.device = std::move(wlroots);
        return route;
    }
    auto kwin = std::make_unique<KWinFakeInput>();
    if (kwin->available()) {
        route.device = std::move(kwin);
        return route;
    }
    if (sessionBusFoundSilent()) {
        route.device = std::make_unique<SilentSessionBus>();
        return route;
    }
    route.device = std::make_unique<PointerDeviceChain>(std::vector<PointerDeviceChain::Maker>{
        [] { return std::make_unique<MutterRemoteDesktop>(); },
        [tokens] { return std::make_unique<PortalRemoteDesktop>(tokens); },
    });
    return route;
}
