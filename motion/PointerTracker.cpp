#include "motion/PointerTracker.h"

#include <algorithm>

PointerTracker::PointerTracker(bool absoluteDevice) : absoluteDevice_(absoluteDevice) {
    guessWindowPlace();
}

void PointerTracker::setLayout(const ScreenRect& layout) {
    if (layout.right > layout.left && layout.bottom > layout.top)
        layout_ = layout;
}

void PointerTracker::setPrimaryScreen(const ScreenRect& screen) {
    if (screen.right <= screen.left || screen.bottom <= screen.top)
        return;
    primary_ = screen;
    guessWindowPlace();
}

void PointerTracker::setWindowSize(int width, int height) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    guessWindowPlace();
}

void PointerTracker::setWindowOrigin(ScreenPoint origin) {
    origin_ = origin;
    placeKnown_ = placeGiven_ = true;
}

void PointerTracker::guessWindowPlace() {
    if (placeKnown_)
        return;
    const ScreenPoint guess{primary_.left + (primary_.right - primary_.left - width_) / 2,
                            primary_.top + (primary_.bottom - primary_.top - height_) / 2};
    if (!everSeen_) {
        pointer_ = {guess.x + width_ / 2, guess.y + height_ / 2}; // the window's middle
    } else if (!anchored_) {
        // Known only relative to the window: it goes where the window goes.
        pointer_.x += guess.x - origin_.x;
        pointer_.y += guess.y - origin_.y;
    }
    origin_ = guess;
}

bool PointerTracker::landing(std::int64_t nowMs) const {
    return landingOpen_ && nowMs - movedAt_ <= kLandingMs;
}

void PointerTracker::seenInWindow(ScreenPoint local, std::int64_t nowMs) {
    const bool ours = landing(nowMs);
    landingOpen_ = false;
    everSeen_ = true;
    if (ours && anchored_ && !placeGiven_) {
        // Our own move, to a place known in the layout: it shows where the
        // window is.
        origin_ = {pointer_.x - local.x, pointer_.y - local.y};
        placeKnown_ = true;
        return;
    }
    // The user's hand, or a move from a position known only relative to the
    // window: the window's frame says where the pointer is.
    pointer_ = {origin_.x + local.x, origin_.y + local.y};
    anchored_ = placeKnown_;
}

void PointerTracker::leftWindow(std::int64_t nowMs) {
    if (landing(nowMs)) {
        landingOpen_ = false; // our move took it out; we know where it went
        return;
    }
    anchored_ = false; // the user took it somewhere we cannot see
}

ScreenPoint PointerTracker::clamped(int x, int y) const {
    return {std::clamp(x, layout_.left, layout_.right - 1),
            std::clamp(y, layout_.top, layout_.bottom - 1)};
}

PointerTracker::Move PointerTracker::place(int x, int y, bool screenBound, std::int64_t nowMs) {
    const ScreenPoint target = clamped(x, y);
    Move move;
    if (anchored_ || (!screenBound && everSeen_)) {
        if (anchored_ && absoluteDevice_)
            move = {Move::Kind::Absolute, target.x, target.y};
        else
            move = {Move::Kind::Relative, target.x - pointer_.x, target.y - pointer_.y};
    } else {
        // The screen's bounds need the position in the layout itself, and
        // with nothing seen yet the window's guessed place is the best bet.
        if (absoluteDevice_)
            move = {Move::Kind::Absolute, target.x, target.y};
        else
            move = {Move::Kind::FromCorner, target.x - layout_.left, target.y - layout_.top};
        anchored_ = true;
    }
    pointer_ = target;
    everSeen_ = true;
    landingOpen_ = true;
    movedAt_ = nowMs;
    return move;
}

ScreenRect PointerTracker::windowRect() const {
    return {origin_.x, origin_.y, origin_.x + width_, origin_.y + height_};
}
