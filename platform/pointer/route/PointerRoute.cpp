#include "platform/pointer/route/PointerRoute.h"

#include "platform/pointer/route/PointerDeviceChain.h"
#include "platform/pointer/wayland/KWinFakeInput.h"
#include "platform/pointer/wayland/MutterRemoteDesktop.h"
#include "platform/pointer/wayland/PortalRemoteDesktop.h"
#include "platform/pointer/wayland/WlrVirtualPointer.h"
#include "platform/pointer/x11/X11Cursor.h"
#include "platform/session/SessionBusCheck.h"

#include <algorithm>

namespace {

// The pointer where the session bus, the way to the desktop's pointer, does
// not answer: Start says so.
class SilentSessionBus final : public PointerDevicePort {
public:
    bool moveBy(int, int) override { return false; }
    bool moveTo(int, int, const ScreenRect&) override { return false; }
    bool hasAbsoluteMotion() const override { return false; }
    bool available() const override { return false; }
    Refusal refusal() const override { return Refusal::Silent; }
};

bool onTheBus(PointerWay way) {
    return way == PointerWay::RemoteDesktop || way == PointerWay::Portal;
}

std::unique_ptr<PointerDevicePort> makeDevice(PointerWay way,
                                              const std::shared_ptr<RestoreTokenPort>& tokens) {
    switch (way) {
    case PointerWay::VirtualPointer:
        return std::make_unique<WlrVirtualPointer>();
    case PointerWay::FakeInput:
        return std::make_unique<KWinFakeInput>();
    case PointerWay::RemoteDesktop:
        return std::make_unique<MutterRemoteDesktop>();
    case PointerWay::Portal:
        return std::make_unique<PortalRemoteDesktop>(tokens);
    }
    return nullptr;
}

} // namespace

std::vector<PointerWay> pointerWays(DesktopSession::Kind kind) {
    using Kind = DesktopSession::Kind;
    std::vector<PointerWay> ways;
    switch (kind) {
    case Kind::Gnome:
        ways = {PointerWay::RemoteDesktop};
        break;
    case Kind::Kde:
        ways = {PointerWay::FakeInput, PointerWay::Portal};
        break;
    case Kind::Wlroots:
        ways = {PointerWay::VirtualPointer};
        break;
    case Kind::X11:
    case Kind::OtherWayland:
        break;
    }
    for (PointerWay way : {PointerWay::VirtualPointer, PointerWay::FakeInput,
                           PointerWay::RemoteDesktop, PointerWay::Portal})
        if (std::find(ways.begin(), ways.end(), way) == ways.end())
            ways.push_back(way);
    return ways;
}

PointerRoute choosePointerRoute(const DesktopSession& session,
                                std::shared_ptr<RestoreTokenPort> tokens) {
    PointerRoute route;
    if (!session.wayland()) {
        route.cursor = std::make_unique<X11Cursor>();
        return route;
    }
    std::vector<PointerWay> ways = pointerWays(session.kind);
    const bool silentBus = sessionBusFoundSilent();
    if (silentBus)
        std::erase_if(ways, onTheBus);
    auto way = ways.begin();
    for (; way != ways.end() && !onTheBus(*way); ++way) {
        auto device = makeDevice(*way, tokens);
        if (device->available()) {
            route.device = std::move(device);
            return route;
        }
    }
    if (way == ways.end()) {
        // Each way left answered at once, and none works; the bus's ways
        // were left out, as it does not answer.
        route.device = std::make_unique<SilentSessionBus>();
        return route;
    }
    std::vector<PointerDeviceChain::Maker> makers;
    for (; way != ways.end(); ++way)
        makers.push_back([way = *way, tokens] { return makeDevice(way, tokens); });
    route.device = std::make_unique<PointerDeviceChain>(std::move(makers));
    return route;
}
