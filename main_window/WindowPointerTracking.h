#pragma once

#include "common/DesktopSession.h"
#include "common/PointerDevicePort.h"
#include "motion/PointerTracker.h"
#include "motion/TrackedCursor.h"

#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

// Ties the main window to a tracked pointer in a Wayland session: every
// pointer position the window receives (over any of its controls, its frame
// included) and every time the pointer leaves it goes to the tracker, and
// the tracker knows the outputs' layout from Qt's screens. Hands the mover
// the cursor and window ports built on the tracker.
class WindowPointerTracking final : public QObject {
public:
    // `windowPort` gives the window's size and state. Where the window lives
    // on an X server (XWayland) the window system reports the window's place,
    // and it is used; `session` says where it lives.
    WindowPointerTracking(QWidget* window, WindowPort& windowPort, PointerDevicePort& device,
                          const DesktopSession& session);
    ~WindowPointerTracking() override;

    CursorPort& cursor() { return cursor_; }
    WindowPort& window() { return trackedWindow_; }
    PointerTracker& tracker() { return tracker_; }

    // A monotonic clock in milliseconds, the one the tracker runs on.
    static std::int64_t nowMs();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window's rectangle and state as the window reports them, except
    // that a native Wayland window stays minimized, once it was, until it is
    // activated again: Wayland tells no client that it is minimized, and Qt
    // forgets it at the compositor's next word.
    class RememberedState final : public WindowPort {
    public:
        explicit RememberedState(WindowPort& window) : window_(window) {}
        bool rect(ScreenRect& rect) override { return window_.rect(rect); }
        WindowShowState state() const override;
        bool minimized = false;

    private:
        WindowPort& window_;
    };

    void watchWindow();
    void readScreens();

    QPointer<QWidget> widget_;
    bool nativeWayland_; // the window is a native Wayland window
    QPointer<QWindow> watched_;
    RememberedState windowState_;
    PointerTracker tracker_;
    TrackedWindow trackedWindow_;
    TrackedCursor cursor_;
};
