#include "main_window/SessionEnd.h"

#include "main_window/frmMain.h"
#include "platform/session/EndSignals.h"

#include <QGuiApplication>
#include <QSessionManager>

SessionEnd::SessionEnd(frmMain& window)
    : window_(window), signals_(std::make_unique<EndSignals>([this](int) { endNow(); })) {
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { window_.commitData(); });
    // A quit that did not come through the window (the session manager's
    // last word, for one) still saves on the way out.
    connect(qGuiApp, &QCoreApplication::aboutToQuit, this, [this] { window_.close(); });
}

SessionEnd::~SessionEnd() = default;

void SessionEnd::endNow() {
    window_.close();
    // An open dialog would keep the application running past its window.
    QCoreApplication::quit();
}
