#pragma once

#include "common/MotionPorts.h"

#include <cstdint>

// Where the pointer and the main window are, as far as a Wayland client can
// know: the compositor tells it neither. The tracker keeps both in one frame,
// the compositor's layout pixels:
//
// - the pointer is where the program last put it (`placed`), or, whenever the
//   window sees the pointer, the window's place plus the position the window
//   saw (`seenInWindow`, in frame pixels relative to the window's top-left);
// - the window's place is a guess (centred on the primary screen, where most
//   compositors put a small fixed-size window) until a move whose landing
//   place is known for sure is seen by the window: then the place is the
//   landing place minus what the window saw. Where the window system does
//   tell the place (Qt on XWayland), it is simply set.
//
// The pointer's position is "anchored" while it is known in the layout
// itself (after an absolute move, or a relative one from an anchored
// position); a move by the user's hand that the window did not see ends that.
// While the window is shown, relative moves from the tracked position keep
// the pointer where the engine wants it relative to the window whatever the
// guess; bounds on the whole screen need an anchored position, which a
// relative-only device gets by pushing the pointer into the layout's top-left
// corner first (the compositor keeps the pointer inside the layout).
class PointerTracker {
public:
    // How to carry out one move.
    struct Move {
        enum class Kind { Absolute, Relative, FromCorner };
        Kind kind = Kind::Relative;
        int x = 0; // Absolute: the target; Relative, FromCorner: the offset
        int y = 0;
    };

    // How long after a move the window's first sight of the pointer is taken
    // as that move landing, not as the user's hand.
    static constexpr std::int64_t kLandingMs = 150;

    explicit PointerTracker(bool absoluteDevice);

    // The bounding box of the outputs; the compositor keeps the pointer in it.
    void setLayout(const ScreenRect& layout);
    // Where the first guess of the window's place is centred.
    void setPrimaryScreen(const ScreenRect& screen);
    void setWindowSize(int width, int height);
    // The window system reports the window's top-left: no guessing needed.
    void setWindowOrigin(ScreenPoint origin);

    // The pointer seen at `local` inside the window (frame pixels from its
    // top-left), at `nowMs` on a monotonic clock.
    void seenInWindow(ScreenPoint local, std::int64_t nowMs);
    // The pointer left the window.
    void leftWindow(std::int64_t nowMs);

    // Plans a move to (x, y) and from then on tracks the pointer there.
    // `screenBound`: the engine bounds the pointer by the screen, not by the
    // window, so the position must be known in the layout itself.
    Move place(int x, int y, bool screenBound, std::int64_t nowMs);

    ScreenPoint position() const { return pointer_; }
    ScreenRect windowRect() const;
    bool anchored() const { return anchored_; }

private:
    bool landing(std::int64_t nowMs) const;
    ScreenPoint clamped(int x, int y) const;
    void guessWindowPlace();

    bool absoluteDevice_;
    ScreenRect layout_{0, 0, 1, 1};
    ScreenRect primary_{0, 0, 1, 1};
    int width_ = 1;
    int height_ = 1;
    ScreenPoint origin_;
    ScreenPoint pointer_;
    bool placeKnown_ = false;  // the window's place is measured, not guessed
    bool placeGiven_ = false;  // the window system reports it
    bool anchored_ = false;    // the pointer's position is known in the layout
    bool everSeen_ = false;    // the pointer has been seen or placed at all
    bool landingOpen_ = false; // the last move has not been seen yet
    std::int64_t movedAt_ = 0;
};
