#pragma once

// What the motion engine needs of the platform, in screen pixels.

struct ScreenPoint {
    int x = 0;
    int y = 0;
};

// A window's outer rectangle; right and bottom lie one past its last pixel.
struct ScreenRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

enum class WindowShowState { Normal, Minimized, Maximized };

// The system pointer.
class CursorPort {
public:
    virtual ~CursorPort() = default;
    // Fills `pos` with the pointer position; false (and `pos` untouched) on failure.
    virtual bool read(ScreenPoint& pos) = 0;
    // Moves the pointer to (x, y) as real device input; false on failure.
    virtual bool moveTo(int x, int y) = 0;
    // False where the pointer cannot be moved at all (no X server reachable).
    virtual bool available() const = 0;
};

// The main window as the engine sees it.
class WindowPort {
public:
    virtual ~WindowPort() = default;
    // Fills `rect` with the outer rectangle (frame included); false on failure.
    virtual bool rect(ScreenRect& rect) = 0;
    virtual WindowShowState state() const = 0;
};
