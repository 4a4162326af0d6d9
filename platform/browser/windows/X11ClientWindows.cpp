#include "platform/browser/windows/X11ClientWindows.h"

#include "platform/xcb/XcbSupport.h"

#include <QSocketNotifier>
#include <cstdlib>
#include <xcb/xcb.h>

X11ClientWindows::X11ClientWindows(pid_t pid, QObject* parent) : QObject(parent), pid_(pid) {
    const x11::Screen screen = x11::connectToDefaultScreen();
    if (!screen.connection)
        return;
    connection_ = screen.connection;
    root_ = screen.root;
    clientList_ = x11::internAtom(connection_, "_NET_CLIENT_LIST");
    wmPid_ = x11::internAtom(connection_, "_NET_WM_PID");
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
    do {
        listChanged = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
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
    const std::optional<std::vector<xcb_window_t>> windows =
        x11::clientWindowsOf(connection_, root_, clientList_, wmPid_, pid_);
    if (!windows)
        return; // no list (yet): nothing can be told
    const int count = static_cast<int>(windows->size());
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
