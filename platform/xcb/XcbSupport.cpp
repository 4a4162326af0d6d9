#include "platform/xcb/XcbSupport.h"

#include <cstring>

namespace x11 {

namespace {
// Enough for any desktop; a longer list is read in part.
constexpr std::uint32_t kMaxClients = 4096;
} // namespace

Screen connectToDefaultScreen() {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return {};
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(connection);
        return {};
    }
    return {connection, screens.data->root};
}

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::vector<std::uint32_t> cardinals(xcb_connection_t* connection, xcb_window_t window,
                                     xcb_atom_t property, std::uint32_t limit) {
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, limit),
        nullptr));
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<std::uint32_t>(values,
                                      values + xcb_get_property_value_length(reply.get()) / 4);
}

std::optional<std::vector<xcb_window_t>> clientWindowsOf(xcb_connection_t* connection,
                                                         xcb_window_t root, xcb_atom_t clientList,
                                                         xcb_atom_t wmPid, pid_t pid) {
    if (clientList == XCB_ATOM_NONE || wmPid == XCB_ATOM_NONE)
        return std::nullopt;
    const Reply<xcb_get_property_reply_t> list(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, root, clientList, XCB_ATOM_WINDOW, 0, kMaxClients),
        nullptr));
    if (!list || list->format != 32)
        return std::nullopt;
    const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
    const int n = xcb_get_property_value_length(list.get()) / 4;
    // All questions out first, then the answers: one round trip in all.
    std::vector<xcb_get_property_cookie_t> owners;
    owners.reserve(n);
    for (int i = 0; i < n; ++i)
        owners.push_back(
            xcb_get_property(connection, 0, windows[i], wmPid, XCB_ATOM_CARDINAL, 0, 1));
    std::vector<xcb_window_t> found;
    for (int i = 0; i < n; ++i) {
        // A window that went meanwhile answers with an error, and is not counted.
        const Reply<xcb_get_property_reply_t> owner(
            xcb_get_property_reply(connection, owners[i], nullptr));
        if (owner && owner->format == 32 && xcb_get_property_value_length(owner.get()) == 4 &&
            *static_cast<const std::uint32_t*>(xcb_get_property_value(owner.get())) ==
                static_cast<std::uint32_t>(pid))
            found.push_back(windows[i]);
    }
    return found;
}

} // namespace x11
