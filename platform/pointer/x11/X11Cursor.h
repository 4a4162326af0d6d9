#pragma once

#include "common/MotionPorts.h"

#include <cstdint>

struct xcb_connection_t;

// The system pointer on the X server named by $DISPLAY, over a connection of
// its own, so it works whatever platform Qt itself runs on. Moves are sent as
// XTest device input (they reset the server's idle time and reach raw-motion
// listeners); only a server without XTest gets a warp instead. Without any X
// server (a Wayland session without XWayland) every call fails quietly.
class X11Cursor final : public CursorPort {
public:
    X11Cursor();
    ~X11Cursor() override;
    X11Cursor(const X11Cursor&) = delete;
    X11Cursor& operator=(const X11Cursor&) = delete;

    bool read(ScreenPoint& pos) override;
    bool moveTo(int x, int y) override;
    bool available() const override;

    // True when moves go through XTest rather than a warp.
    bool usesXTest() const { return xtest_; }

private:
    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    bool xtest_ = false;
};
