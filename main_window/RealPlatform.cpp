#include "main_window/RealPlatform.h"

#include "main_window/Settings.h"
#include "platform/PointerRoute.h"
#include "platform/browser/ChosenBrowserFactory.h"

frmMain::Platform realPlatform() {
    frmMain::Platform p;
    PointerRoute route = choosePointerRoute(std::make_shared<Settings::StoredPointerToken>());
    p.cursor = std::move(route.cursor);
    p.pointerDevice = std::move(route.device);
    p.browsers = std::make_unique<ChosenBrowserFactory>();
    return p;
}
