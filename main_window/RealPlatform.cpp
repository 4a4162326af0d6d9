#include "main_window/RealPlatform.h"

#include "main_window/Settings.h"
#include "platform/browser/factory/ChosenBrowserFactory.h"
#include "platform/pointer/route/PointerRoute.h"
#include "platform/qt/QtWindowFrame.h"
#include "platform/session/DesktopSessionReader.h"
#include "platform/sysinfo/SystemSysInfo.h"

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
    p.sysInfo = makeSystemSysInfo;
    return p;
}
