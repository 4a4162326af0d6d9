/*
 * Presents the tracker's estimate of the pointer and the window through the ports the mover uses.
 * A move is planned by the tracker and then sent to the device, while a read returns the tracked
 * position without asking the device for one. Both classes hold their tracker by reference, so it
 * has to outlive them.
 */
#include "motion/TrackedCursor.h"

TrackedCursor::TrackedCursor(PointerTracker& tracker, PointerDevicePort& device,
                             const WindowPort& window, const ScreenRect& layout, Clock clock)
    : tracker_(tracker), device_(device), window_(window), clock_(std::move(clock)) {
    setLayout(layout);
}

void TrackedCursor::setLayout(const ScreenRect& layout) {
    layout_ = layout;
    tracker_.setLayout(layout);
}

bool TrackedCursor::available() const {
    return device_.available();
}

bool TrackedCursor::read(ScreenPoint& pos) {
    if (!device_.available())
        return false;
    pos = tracker_.position();
    return true;
}

bool TrackedCursor::moveTo(int x, int y) {
    // Checked before planning, because place() already records the target as the pointer's
    // position.
    if (!device_.available())
        return false;
    const bool screenBound = window_.state() != WindowShowState::Normal;
    const PointerTracker::Move move = tracker_.place(x, y, screenBound, clock_());
    switch (move.kind) {
    case PointerTracker::Move::Kind::Absolute:
        return device_.moveTo(move.x, move.y, layout_);
    case PointerTracker::Move::Kind::FromCorner: {
        // Further than the layout is wide or high: the pointer stops in the
        // top-left corner, wherever it was.
        const int w = layout_.right - layout_.left;
        const int h = layout_.bottom - layout_.top;
        // For a 1920 by 1080 layout at (0, 0) and the target (300, 200) this sends (-1920, -1080),
        // then (300, 200). The second step is skipped when the first fails.
        return device_.moveBy(-w, -h) && device_.moveBy(move.x, move.y);
    }
    case PointerTracker::Move::Kind::Relative:
        break;
    }
    // Sent even when it is (0, 0): it still counts as input.
    return device_.moveBy(move.x, move.y);
}

TrackedWindow::TrackedWindow(PointerTracker& tracker, WindowPort& window,
                             bool placeFromWindowSystem)
    : tracker_(tracker), window_(window), placeFromWindowSystem_(placeFromWindowSystem) {}

bool TrackedWindow::rect(ScreenRect& rect) {
    ScreenRect own;
    if (!window_.rect(own))
        return false;
    // Passed on at each read, because a guessed window place is centred using this size.
    tracker_.setWindowSize(own.right - own.left, own.bottom - own.top);
    if (placeFromWindowSystem_)
        tracker_.setWindowOrigin({own.left, own.top});
    rect = tracker_.windowRect();
    return true;
}

WindowShowState TrackedWindow::state() const {
    return window_.state();
}
