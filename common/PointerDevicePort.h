#pragma once

#include "common/MotionPorts.h"

// A pointer device of the program's own in a Wayland session: it sends motion
// to the compositor but cannot say where the pointer is. Coordinates are the
// compositor's layout pixels.
class PointerDevicePort {
public:
    virtual ~PointerDevicePort() = default;
    // Moves the pointer by (dx, dy); false on failure.
    virtual bool moveBy(int dx, int dy) = 0;
    // Puts the pointer at (x, y) inside `layout`; false on failure or where
    // the device has no absolute motion.
    virtual bool moveTo(int x, int y, const ScreenRect& layout) = 0;
    // True when moveTo can work.
    virtual bool hasAbsoluteMotion() const = 0;
    // False once it is known that this device cannot move the pointer.
    virtual bool available() const = 0;
};
