#include "platform/pointer/x11/X11Cursor.h"

#include "platform/xcb/XcbSupport.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

// X coordinates are 16-bit on the wire: clamp rather than let them wrap to
// the far side of the screen. The server clamps further to the screen.
std::int16_t toWire(int v) {
    return static_cast<std::int16_t>(std::clamp<int>(v, std::numeric_limits<std::int16_t>::min(),
                                                     std::numeric_limits<std::int16_t>::max()));
}

} // namespace

X11Cursor::X11Cursor() {
    const x11::Screen screen = x11::connectToDefaultScreen();
    if (!screen.connection)
        return;
    connection_ = screen.connection;
    root_ = screen.root;
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(connection_, &xcb_test_id);
    xtest_ = xtest && xtest->present;
}

X11Cursor::~X11Cursor() {
    if (connection_)
        xcb_disconnect(connection_);
}

bool X11Cursor::available() const {
    return connection_ != nullptr;
}

bool X11Cursor::read(ScreenPoint& pos) {
    if (!connection_)
        return false;
    // When the pointer is on another screen of this display, the reply still
    // gives its position on that screen's root, the screen a move goes to.
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr);
    if (!reply)
        return false; // the server has gone
    pos.x = reply->root_x;
    pos.y = reply->root_y;
    std::free(reply);
    return true;
}

bool X11Cursor::moveTo(int x, int y) {
    if (!connection_ || xcb_connection_has_error(connection_))
        return false;
    if (xtest_) {
        // No root window: the screen the pointer is on now.
        xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0 /* absolute */, XCB_CURRENT_TIME,
                            XCB_NONE, toWire(x), toWire(y), XCB_NONE);
    } else {
        // Warp on the root of the screen the pointer is on, as XTest does.
        xcb_window_t root = root_;
        if (xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(
                connection_, xcb_query_pointer(connection_, root_), nullptr)) {
            root = reply->root;
            std::free(reply);
        }
        xcb_warp_pointer(connection_, XCB_NONE, root, 0, 0, 0, 0, toWire(x), toWire(y));
    }
    return xcb_flush(connection_) > 0;
}
