#include "main_window/RealPlatform.h"

#include "main_window/Settings.h"
#include "platform/DesktopSessionReader.h"
#include "platform/PointerRoute.h"
#include "platform/browser/ChosenBrowserFactory.h"
#include "platform/qt/QtWindowFrame.h"

frmMain::Platform realPlatform() {
    frmMain::Platform p;
    // Read once; the pointer, the browser and the window all go by it.
    p.session = currentDesktopSession();
    PointerRoute route =
        choosePointerRoute(p.session, std::make_shared<Settings::StoredPointerToken>());
    p.cursor = std::move(route.cursor);
    p.pointerDevice = std::move(route.device);
    p.browsers = std::make_unique<ChosenBrowserFactory>(p.session);
    p.windowFrame = makeQtWindowFrame;
    return p;
}
