/*
 * Turns a compositor's idle and resumed events into a time-stamped list. The constructor connects,
 * finds the globals in one blocking round trip and requests the notification; from then on the Qt
 * event loop drives read(), which dispatches to the static callbacks. These get the object back
 * through their data pointer, so it must stay at one address.
 */
#include "WaylandIdleWatch.h"

#include "ext-idle-notify-v1-client-protocol.h"

#include <wayland-client.h>

#include <cstring>

namespace {
const wl_registry_listener kRegistry = {&WaylandIdleWatch::onGlobal,
                                        &WaylandIdleWatch::onGlobalRemove};
const ext_idle_notification_v1_listener kNotification = {&WaylandIdleWatch::onIdled,
                                                         &WaylandIdleWatch::onResumed};
} // namespace

WaylandIdleWatch::WaylandIdleWatch(const QString& socket, int timeoutMs) {
    clock_.start();
    display_ = wl_display_connect(socket.toLocal8Bit().constData());
    if (!display_)
        return;
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistry, this);
    // onGlobal runs inside this round trip, so seat_ and notifier_ can be tested only after it.
    // Returning here leaves notification_ null, which makes ok() false.
    if (wl_display_roundtrip(display_) < 0 || !seat_ || !notifier_)
        return;
    notification_ = ext_idle_notifier_v1_get_idle_notification(notifier_, timeoutMs, seat_);
    ext_idle_notification_v1_add_listener(notification_, &kNotification, this);
    // The loop only waits for input, so an unflushed request could stay in the client's buffer.
    wl_display_flush(display_);
    incoming_ =
        std::make_unique<QSocketNotifier>(wl_display_get_fd(display_), QSocketNotifier::Read);
    QObject::connect(incoming_.get(), &QSocketNotifier::activated, [this] { read(); });
}

WaylandIdleWatch::~WaylandIdleWatch() {
    // Goes first, since it watches the descriptor that the disconnect closes.
    incoming_.reset();
    if (notification_)
        ext_idle_notification_v1_destroy(notification_);
    if (notifier_)
        ext_idle_notifier_v1_destroy(notifier_);
    if (seat_)
        wl_seat_destroy(seat_);
    if (registry_)
        wl_registry_destroy(registry_);
    if (display_)
        wl_display_disconnect(display_);
}

int WaylandIdleWatch::idledSince(qint64 ms) const {
    int n = 0;
    // With idle at 100, input at 250 and idle at 400, asking from 100 gives 2 and from 101 gives
    // 1.
    for (const Change& c : changes_)
        n += c.idle && c.ms >= ms;
    return n;
}

void WaylandIdleWatch::onGlobal(void* data, wl_registry* registry, unsigned name,
                                const char* interface, unsigned) {
    auto* self = static_cast<WaylandIdleWatch*>(data);
    if (!std::strcmp(interface, ext_idle_notifier_v1_interface.name) && !self->notifier_)
        self->notifier_ = static_cast<ext_idle_notifier_v1*>(
            wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
    else if (!std::strcmp(interface, wl_seat_interface.name) && !self->seat_)
        self->seat_ =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
}

void WaylandIdleWatch::onIdled(void* data, ext_idle_notification_v1*) {
    auto* self = static_cast<WaylandIdleWatch*>(data);
    // Stamped at dispatch, so a blocked event loop makes it late.
    self->changes_.append({self->clock_.elapsed(), true});
}

void WaylandIdleWatch::onResumed(void* data, ext_idle_notification_v1*) {
    auto* self = static_cast<WaylandIdleWatch*>(data);
    self->changes_.append({self->clock_.elapsed(), false});
}

void WaylandIdleWatch::read() {
    // After a failure the socket may stay readable, which would call this again endlessly.
    if (wl_display_dispatch(display_) < 0)
        incoming_->setEnabled(false);
}
