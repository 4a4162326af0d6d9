#include "platform/browser/windows/X11Windows.h"

#include "platform/xcb/XcbSupport.h"

#include <QSocketNotifier>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

using x11::Reply;

constexpr std::uint32_t kIconicState = 3;
constexpr std::uint32_t kSourcePager = 2; // asked for on the user's behalf
// A browser window narrower or lower than this is not worth placing there.
constexpr int kLeastSide = 320;

} // namespace

X11Windows::X11Windows(pid_t pid, QObject* parent) : QObject(parent), pid_(pid) {
    const x11::Screen screen = x11::connectToDefaultScreen();
    if (!screen.connection)
        return;
    connection_ = screen.connection;
    root_ = screen.root;
    // The window manager rewrites its list of windows on the root whenever a
    // window comes or goes.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
    notifier_ =
        new QSocketNotifier(xcb_get_file_descriptor(connection_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &X11Windows::readEvents);
    known_ = windows();
}

X11Windows::~X11Windows() {
    if (connection_)
        xcb_disconnect(connection_);
}

std::uint32_t X11Windows::atom(const char* name) {
    return x11::internAtom(connection_, name);
}

std::vector<std::uint32_t> X11Windows::cardinals(std::uint32_t window, std::uint32_t property) {
    return x11::cardinals(connection_, window, property);
}

std::optional<std::uint32_t> X11Windows::cardinal(std::uint32_t window, std::uint32_t property) {
    const std::vector<std::uint32_t> values = cardinals(window, property);
    if (values.empty())
        return std::nullopt;
    return values.front();
}

std::vector<std::uint32_t> X11Windows::clientList() {
    return cardinals(root_, atom("_NET_CLIENT_LIST"));
}

std::vector<std::uint32_t> X11Windows::windows() {
    if (!connection_)
        return {};
    return x11::clientWindowsOf(connection_, root_, atom("_NET_CLIENT_LIST"), atom("_NET_WM_PID"),
                                pid_)
        .value_or(std::vector<xcb_window_t>{});
}

void X11Windows::readEvents() {
    bool listChanged = false;
    const std::uint32_t clientListAtom = atom("_NET_CLIENT_LIST");
    // Replies waited for above can pull events into the queue unseen by the
    // notifier: take all that are queued, read or not.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto* notify = reinterpret_cast<xcb_property_notify_event_t*>(event);
            listChanged = listChanged || notify->atom == clientListAtom;
        }
        std::free(event);
    }
    if (xcb_connection_has_error(connection_)) {
        notifier_->setEnabled(false);
        return;
    }
    if (listChanged)
        rescan();
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection_))
        std::free(event); // only the next change of the list matters now
}

void X11Windows::rescan() {
    bool appeared = false;
    for (std::uint32_t window : windows()) {
        if (std::find(known_.begin(), known_.end(), window) != known_.end())
            continue;
        known_.push_back(window);
        appeared = true;
        if (shown_)
            apply(window, *shown_);
    }
    xcb_flush(connection_);
    if (appeared)
        emit windowAppeared();
}

void X11Windows::setShown(bool shown) {
    shown_ = shown;
    if (!connection_)
        return;
    known_ = windows();
    for (std::uint32_t window : known_)
        apply(window, shown);
    xcb_flush(connection_);
}

void X11Windows::placeBesideOurs() {
    if (!connection_)
        return;
    for (std::uint32_t window : windows())
        placeBesideOurWindow(window);
    xcb_flush(connection_);
}

void X11Windows::sendToRoot(std::uint32_t window, std::uint32_t type,
                            const std::uint32_t (&data)[5]) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    std::copy(std::begin(data), std::end(data), message.data.data32);
    xcb_send_event(connection_, 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}

void X11Windows::apply(std::uint32_t window, bool shown) {
    if (!shown) {
        sendToRoot(window, atom("WM_CHANGE_STATE"), {kIconicState, 0, 0, 0, 0});
        return;
    }
    // Restored and raised with the focus, as a click on its task-bar entry
    // would; then out of the way of our own window.
    sendToRoot(window, atom("_NET_ACTIVE_WINDOW"), {kSourcePager, XCB_CURRENT_TIME, 0, 0, 0});
    placeBesideOurWindow(window);
}

std::optional<QRect> X11Windows::frameOf(std::uint32_t window) {
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr));
    if (!geometry || !origin)
        return std::nullopt;
    std::vector<std::uint32_t> extents = cardinals(window, atom("_NET_FRAME_EXTENTS"));
    extents.resize(4, 0); // left, right, top, bottom
    return QRect(origin->dst_x - int(extents[0]), origin->dst_y - int(extents[2]),
                 geometry->width + int(extents[0] + extents[1]),
                 geometry->height + int(extents[2] + extents[3]));
}

void X11Windows::placeBesideOurWindow(std::uint32_t window) {
    // Our own window, unless it is minimized: then nothing needs keeping clear.
    const std::uint32_t pidAtom = atom("_NET_WM_PID");
    const std::uint32_t stateAtom = atom("_NET_WM_STATE");
    const std::uint32_t hiddenAtom = atom("_NET_WM_STATE_HIDDEN");
    std::optional<QRect> ours;
    for (std::uint32_t candidate : clientList()) {
        if (cardinal(candidate, pidAtom) != static_cast<std::uint32_t>(getpid()))
            continue;
        const std::vector<std::uint32_t> states = cardinals(candidate, stateAtom);
        if (std::find(states.begin(), states.end(), hiddenAtom) == states.end())
            ours = frameOf(candidate);
        break;
    }
    if (!ours)
        return;
    std::vector<std::uint32_t> area = cardinals(root_, atom("_NET_WORKAREA"));
    QRect workArea;
    if (area.size() >= 4) {
        workArea = QRect(int(area[0]), int(area[1]), int(area[2]), int(area[3]));
    } else {
        Reply<xcb_get_geometry_reply_t> root(
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, root_), nullptr));
        if (!root)
            return;
        workArea = QRect(0, 0, root->width, root->height);
    }
    const std::optional<QRect> target = placeBeside(workArea, *ours);
    const std::optional<QRect> frame = frameOf(window);
    if (!target || !frame)
        return;
    Reply<xcb_get_geometry_reply_t> inner(
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    if (!inner)
        return;
    // A maximized window would not move; the frame's own size is taken off
    // the client's.
    sendToRoot(window, stateAtom,
               {0 /* remove */, atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                atom("_NET_WM_STATE_MAXIMIZED_HORZ"), kSourcePager, 0});
    const int frameWidth = frame->width() - inner->width;
    const int frameHeight = frame->height() - inner->height;
    constexpr std::uint32_t kNorthWest = 1;
    constexpr std::uint32_t kAllFour = 0xF << 8;
    sendToRoot(window, atom("_NET_MOVERESIZE_WINDOW"),
               {kNorthWest | kAllFour | (kSourcePager << 12), std::uint32_t(target->x()),
                std::uint32_t(target->y()),
                std::uint32_t(std::max(1, target->width() - frameWidth)),
                std::uint32_t(std::max(1, target->height() - frameHeight))});
}

std::optional<QRect> X11Windows::placeBeside(const QRect& workArea, const QRect& keepClear) {
    const QRect clear = keepClear.intersected(workArea);
    if (clear.isEmpty())
        return std::nullopt; // ours is elsewhere: the browser may go anywhere
    const QRect strips[] = {
        QRect(QPoint(workArea.left(), workArea.top()), QPoint(clear.left() - 1, workArea.bottom())),
        QRect(QPoint(clear.right() + 1, workArea.top()),
              QPoint(workArea.right(), workArea.bottom())),
        QRect(QPoint(workArea.left(), workArea.top()), QPoint(workArea.right(), clear.top() - 1)),
        QRect(QPoint(workArea.left(), clear.bottom() + 1),
              QPoint(workArea.right(), workArea.bottom())),
    };
    std::optional<QRect> best;
    for (const QRect& strip : strips) {
        if (strip.width() < kLeastSide || strip.height() < kLeastSide)
            continue;
        if (!best ||
            qint64(strip.width()) * strip.height() > qint64(best->width()) * best->height())
            best = strip;
    }
    return best;
}
