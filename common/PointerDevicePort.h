#pragma once

#include "common/MotionPorts.h"

#include <functional>
#include <utility>

// A pointer device of the program's own in a Wayland session: it sends motion
// to the compositor but cannot say where the pointer is. Coordinates are the
// compositor's layout pixels.
class PointerDevicePort {
public:
    // Why the pointer cannot be moved, once that is known.
    enum class Refusal {
        None,     // it can, or it is not known yet
        Missing,  // the session offers no way
        Declined, // the user said no when the desktop asked
        Unasked,  // the desktop could not put its question to the user
        Lost,     // the desktop ended it, or its service went away
        Silent,   // the desktop did not answer in time; askAgain() asks once more
    };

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
    // Why available() is false; None while it is true.
    virtual Refusal refusal() const { return available() ? Refusal::None : Refusal::Missing; }
    // True while the desktop asks the user whether the program may move the
    // pointer (the desktop's dialog is up); nothing moves until it is answered.
    virtual bool asking() const { return false; }
    // The user starts again: a device that was declined or lost tries once more.
    virtual void askAgain() {}

    // `onChange` runs on the GUI thread whenever available(), refusal() or
    // asking() changes after the call that made the device; it replaces an earlier one.
    void watchChanges(std::function<void()> onChange) { onChange_ = std::move(onChange); }

protected:
    void changed() const {
        if (onChange_)
            onChange_();
    }

private:
    std::function<void()> onChange_;
};
