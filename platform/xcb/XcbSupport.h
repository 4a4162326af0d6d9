#pragma once

// The few pieces of xcb that the X11 classes share: the connection to the
// default screen, atoms, and the windows the window manager keeps.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <vector>
#include <xcb/xcb.h>

namespace x11 {

struct FreeReply {
    void operator()(void* p) const { std::free(p); }
};
// xcb's replies are malloc'ed and freed by their owner.
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

struct Screen {
    xcb_connection_t* connection = nullptr; // nullptr when there is no X server
    xcb_window_t root = XCB_WINDOW_NONE;
};

// A connection to the X server that DISPLAY names, with the root window of
// its default screen; no connection when either cannot be had.
Screen connectToDefaultScreen();

// The atom of `name`, or XCB_ATOM_NONE.
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name);

// The 32-bit values of a window's property, at most `limit` of them; none
// when the window has no such property (or is gone).
std::vector<std::uint32_t> cardinals(xcb_connection_t* connection, xcb_window_t window,
                                     xcb_atom_t property, std::uint32_t limit = 4096);

// The windows in the window manager's client list (`clientList`, the atom
// of _NET_CLIENT_LIST) whose _NET_WM_PID (`wmPid`) is `pid`, asked in one
// round trip; nothing when there is no list (yet) to tell from.
std::optional<std::vector<xcb_window_t>> clientWindowsOf(xcb_connection_t* connection,
                                                         xcb_window_t root, xcb_atom_t clientList,
                                                         xcb_atom_t wmPid, pid_t pid);

} // namespace x11
