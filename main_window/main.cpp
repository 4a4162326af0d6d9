#include "AppInfo.h"
#include "main_window/RealPlatform.h"
#include "main_window/SessionEnd.h"
#include "platform/qt/XWaylandInput.h"
#include "platform/session/SessionBusCheck.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    // Before anything of Qt's may call on the bus.
    checkSessionBus(2000);
    CoreInputOnXWayland coreInput;
    QApplication app(argc, argv);
    coreInput.release();
    QApplication::setApplicationName(QString::fromUtf8(AppInfo::Title));
    QApplication::setApplicationVersion(QString::fromUtf8(AppInfo::VersionText));
    QApplication::setOrganizationName(QString::fromUtf8(AppInfo::Organisation));
    QGuiApplication::setDesktopFileName(QString::fromUtf8(AppInfo::DesktopId));
    frmMain window(realPlatform());
    SessionEnd sessionEnd(window);
    window.show();
    return app.exec();
}
