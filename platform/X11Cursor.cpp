#include "platform/X11Cursor.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// X coordinates are 16-bit on the wire: clamp rather than let them wrap to
// the far side of the screen. The server clamps further to the screen.
int toWire(int v) {
    return std::clamp<int>(v, std::numeric_limits<std::int16_t>::min(),
                           std::numeric_limits<std::int16_t>::max());
}

} // namespace

X11Cursor::X11Cursor() {
    display_ = XOpenDisplay(nullptr);
    if (!display_)
        return;
    root_ = DefaultRootWindow(display_);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    xtest_ = XTestQueryExtension(display_, &eventBase, &errorBase, &major, &minor);
}

X11Cursor::~X11Cursor() {
    if (display_)
        XCloseDisplay(display_);
}

bool X11Cursor::available() const {
    return display_ != nullptr;
}

bool X11Cursor::read(ScreenPoint& pos) {
    if (!display_)
        return false;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int mask = 0;
    // A false result only says the pointer is on another screen of this
    // display; its position on that screen's root is filled in all the same,
    // and that is the screen a move goes to.
    XQueryPointer(display_, root_, &root, &child, &rootX, &rootY, &winX, &winY, &mask);
    pos.x = rootX;
    pos.y = rootY;
    return true;
}

bool X11Cursor::moveTo(int x, int y) {
    if (!display_)
        return false;
    x = toWire(x);
    y = toWire(y);
    if (xtest_) {
        // Screen -1: the screen the pointer is on now.
        if (!XTestFakeMotionEvent(display_, -1, x, y, CurrentTime))
            return false;
    } else {
        // Warp on the root of the screen the pointer is on, like XTest does.
        Window root = root_, child = 0;
        int rootX = 0, rootY = 0, winX = 0, winY = 0;
        unsigned int mask = 0;
        XQueryPointer(display_, root_, &root, &child, &rootX, &rootY, &winX, &winY, &mask);
        XWarpPointer(display_, None, root, 0, 0, 0, 0, x, y);
    }
    XFlush(display_);
    return true;
}
