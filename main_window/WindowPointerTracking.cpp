#include "main_window/WindowPointerTracking.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cmath>

namespace {

// Qt's logical pixels to the compositor's layout pixels.
int device(double v, double ratio) {
    return static_cast<int>(std::lround(v * ratio));
}

ScreenRect deviceRect(const QRect& r, double ratio) {
    return {device(r.left(), ratio), device(r.top(), ratio), device(r.left() + r.width(), ratio),
            device(r.top() + r.height(), ratio)};
}

} // namespace

WindowShowState WindowPointerTracking::RememberedState::state() const {
    return minimized ? WindowShowState::Minimized : window_.state();
}

std::int64_t WindowPointerTracking::nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

WindowPointerTracking::WindowPointerTracking(QWidget* window, WindowPort& windowPort,
                                             PointerDevicePort& device,
                                             const DesktopSession& session)
    : widget_(window), nativeWayland_(session.windows == DesktopSession::Windows::Wayland),
      windowState_(windowPort), tracker_(device.hasAbsoluteMotion()),
      trackedWindow_(tracker_, windowState_, session.windows == DesktopSession::Windows::X11),
      cursor_(tracker_, device, trackedWindow_, ScreenRect{0, 0, 1, 1},
              &WindowPointerTracking::nowMs) {
    readScreens();
    auto* app = qGuiApp;
    connect(app, &QGuiApplication::screenAdded, this, &WindowPointerTracking::readScreens);
    connect(app, &QGuiApplication::screenRemoved, this, &WindowPointerTracking::readScreens);
    connect(app, &QGuiApplication::primaryScreenChanged, this, &WindowPointerTracking::readScreens);
    // The native window exists once the widget is shown.
    window->installEventFilter(this);
    watchWindow();
}

WindowPointerTracking::~WindowPointerTracking() {
    if (watched_)
        watched_->removeEventFilter(this);
}

void WindowPointerTracking::watchWindow() {
    QWindow* handle = widget_ ? widget_->windowHandle() : nullptr;
    if (!handle || handle == watched_)
        return;
    if (watched_)
        watched_->removeEventFilter(this);
    watched_ = handle;
    // The native window sees the pointer before Qt hands it to a control.
    watched_->installEventFilter(this);
}

void WindowPointerTracking::readScreens() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return;
    QRect all;
    for (const QScreen* s : screens) {
        all = all.united(s->geometry());
        connect(s, &QScreen::geometryChanged, this, &WindowPointerTracking::readScreens,
                Qt::UniqueConnection);
    }
    const QScreen* primary = QGuiApplication::primaryScreen();
    const double ratio = primary->devicePixelRatio();
    cursor_.setLayout(deviceRect(all, ratio));
    tracker_.setPrimaryScreen(deviceRect(primary->geometry(), ratio));
}

bool WindowPointerTracking::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget_) {
        if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange)
            watchWindow();
        if (event->type() == QEvent::WindowStateChange && widget_->isMinimized() && nativeWayland_)
            windowState_.minimized = true;
        if (event->type() == QEvent::WindowActivate)
            windowState_.minimized = false;
        return false;
    }
    if (watched != watched_)
        return false;
    QPointF local;
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        local = static_cast<QMouseEvent*>(event)->position();
        break;
    // Not QEvent::Enter: on Wayland it comes with no position (0, 0), just
    // before the motion that has it.
    case QEvent::Leave:
        tracker_.leftWindow(nowMs());
        return false;
    default:
        return false;
    }
    // From the top-left of the frame, as the window's rectangle is measured.
    const QMargins frame = watched_->frameMargins();
    const double ratio = watched_->devicePixelRatio();
    tracker_.seenInWindow(
        {device(local.x() + frame.left(), ratio), device(local.y() + frame.top(), ratio)}, nowMs());
    return false;
}
