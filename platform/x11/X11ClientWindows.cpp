#include "platform/x11/X11ClientWindows.h"

#include <QSocketNotifier>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <xcb/xcb.h>

namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t internAtom(xcb_connection_t* c, const char* name) {
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Enough for any desktop; a longer list is read in part.
constexpr std::uint32_t kMaxClients = 4096;

} // namespace

X11ClientWindows::X11ClientWindows(pid_t pid, QObject* parent) : QObject(parent), pid_(pid) {
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_)) {
        stop();
        return;
    }
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    clientList_ = internAtom(connection_, "_NET_CLIENT_LIST");
    wmPid_ = internAtom(connection_, "_NET_WM_PID");
    // The list's changes are noted before it is first read, so none is missed.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
    notifier_ =
        new QSocketNotifier(xcb_get_file_descriptor(connection_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &X11ClientWindows::readEvents);
    recount();
    readEvents(); // notes that came in with the replies
}

X11ClientWindows::~X11ClientWindows() {
    stop();
}

void X11ClientWindows::stop() {
    if (notifier_) {
        notifier_->setEnabled(false); // before the descriptor it watches closes
        // Deleted later, not at once, because stop() can run inside a slot called by this very
        // notifier.
        notifier_->deleteLater();
        notifier_ = nullptr;
    }
    if (connection_)
        xcb_disconnect(connection_);
    connection_ = nullptr;
}

void X11ClientWindows::readEvents() {
    if (!connection_)
        return;
    bool listChanged = false;
    // Waiting for replies in recount() can pull new events into xcb's queue, where the notifier
    // would not see them, so the queue is drained again until a pass finds no change.
    do {
        listChanged = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            // The mask drops the top bit, which marks events sent by another client.
            if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == clientList_)
                listChanged = true;
            std::free(event);
        }
        if (xcb_connection_has_error(connection_)) {
            stop(); // the server has gone: nothing more to learn
            return;
        }
        if (listChanged)
            recount();
    } while (listChanged && connection_);
}

void X11ClientWindows::recount() {
    if (!connection_ || clientList_ == XCB_ATOM_NONE)
        return;
    const Reply<xcb_get_property_reply_t> list(
        xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, root_, clientList_, XCB_ATOM_WINDOW, 0, kMaxClients),
            nullptr),
        &std::free);
    if (!list || list->format != 32)
        return; // no list (yet): nothing can be told
    const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
    const int n = xcb_get_property_value_length(list.get()) / 4;
    // All questions out first, then the answers: one round trip in all.
    std::vector<xcb_get_property_cookie_t> owners;
    owners.reserve(n);
    for (int i = 0; i < n; ++i)
        owners.push_back(
            xcb_get_property(connection_, 0, windows[i], wmPid_, XCB_ATOM_CARDINAL, 0, 1));
    int count = 0;
    for (const xcb_get_property_cookie_t& cookie : owners) {
        // A window that went meanwhile answers with an error, and is not counted.
        const Reply<xcb_get_property_reply_t> owner(
            xcb_get_property_reply(connection_, cookie, nullptr), &std::free);
        if (owner && owner->format == 32 && xcb_get_property_value_length(owner.get()) == 4 &&
            *static_cast<const std::uint32_t*>(xcb_get_property_value(owner.get())) ==
                static_cast<std::uint32_t>(pid_))
            ++count;
    }
    count_ = count;
    if (count > 0) {
        hadWindows_ = true;
        return;
    }
    if (hadWindows_) {
        stop();
        emit allGone();
    }
}
