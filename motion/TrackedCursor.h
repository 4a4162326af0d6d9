#pragma once

#include "common/MotionPorts.h"
#include "common/PointerDevicePort.h"
#include "motion/PointerTracker.h"

#include <cstdint>
#include <functional>

// The pointer as the mover sees it in a Wayland session: reads give the
// tracked position, moves go to the program's own pointer device, relative
// or absolute as the tracker plans them.
class TrackedCursor final : public CursorPort {
public:
    // A monotonic clock in milliseconds.
    using Clock = std::function<std::int64_t()>;

    TrackedCursor(PointerTracker& tracker, PointerDevicePort& device, const WindowPort& window,
                  const ScreenRect& layout, Clock clock);

    bool read(ScreenPoint& pos) override;
    bool moveTo(int x, int y) override;
    bool available() const override;

    void setLayout(const ScreenRect& layout);

private:
    PointerTracker& tracker_;
    PointerDevicePort& device_;
    const WindowPort& window_;
    ScreenRect layout_;
    Clock clock_;
};

// The main window as the mover sees it in a Wayland session: its size and
// state from the window itself, its place from the tracker. Where the window
// system reports the place (Qt on XWayland), the tracker is told it.
class TrackedWindow final : public WindowPort {
public:
    TrackedWindow(PointerTracker& tracker, WindowPort& window, bool placeFromWindowSystem);

    bool rect(ScreenRect& rect) override;
    WindowShowState state() const override;

private:
    PointerTracker& tracker_;
    WindowPort& window_;
    bool placeFromWindowSystem_;
};
