/*
 * Moves the pointer through the wlroots virtual-pointer protocol on a private Wayland connection.
 * The constructor gathers the manager and a seat through onGlobal in one time-limited round trip,
 * then creates the pointer from them; without a manager it undoes everything and leaves the
 * handles null. Both kinds of move queue a motion request and pass through send(), which closes
 * the frame and flushes. A Qt notifier keeps reading incoming events in between.
 */
#include "platform/pointer/wayland/WlrVirtualPointer.h"

#include "platform/pointer/wayland/BoundedRoundtrip.h"

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>

namespace {

// Input timestamps are milliseconds on a clock of the sender's choice.
std::uint32_t nowMs() {
    // The cast keeps the low 32 bits, so the value wraps to zero about every 49.7 days.
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

const wl_registry_listener kRegistryListener = {&WlrVirtualPointer::onGlobal,
                                                &WlrVirtualPointer::onGlobalRemove};

} // namespace

WlrVirtualPointer::WlrVirtualPointer() {
    display_ = wl_display_connect(nullptr);
    if (!display_)
        return;
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistryListener, this);
    if (!roundtripWithin(display_, kAnswerTimeoutMs) || !manager_) {
        // Not a compositor of this kind: nothing of ours stays behind.
        if (seat_)
            wl_seat_destroy(seat_);
        seat_ = nullptr;
        if (manager_)
            zwlr_virtual_pointer_manager_v1_destroy(manager_);
        manager_ = nullptr;
        wl_registry_destroy(registry_);
        registry_ = nullptr;
        wl_display_disconnect(display_);
        display_ = nullptr;
        return;
    }
    // Globals arrive in no fixed order, so the pointer is created only after the round trip, when
    // a seat announced after the manager has been seen too.
    pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager_, seat_);
    wl_display_flush(display_);
    // The compositor may still talk to us (globals coming and going); read it
    // so its messages never pile up.
    incoming_ =
        std::make_unique<QSocketNotifier>(wl_display_get_fd(display_), QSocketNotifier::Read);
    QObject::connect(incoming_.get(), &QSocketNotifier::activated, [this] { readEvents(); });
}

WlrVirtualPointer::~WlrVirtualPointer() {
    // Reading stops first, then each object goes before the one it was made from, and the
    // connection goes last.
    incoming_.reset();
    if (pointer_)
        zwlr_virtual_pointer_v1_destroy(pointer_);
    if (manager_)
        zwlr_virtual_pointer_manager_v1_destroy(manager_);
    if (seat_)
        wl_seat_destroy(seat_);
    if (registry_)
        wl_registry_destroy(registry_);
    if (display_)
        wl_display_disconnect(display_);
}

void WlrVirtualPointer::onGlobal(void* data, wl_registry* registry, unsigned name,
                                 const char* interface, unsigned version) {
    auto* self = static_cast<WlrVirtualPointer*>(data);
    if (!std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) &&
        !self->manager_) {
        // Version 1 is the lowest a global can have, so this bind suits whichever version is
        // announced.
        self->manager_ = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    } else if (!std::strcmp(interface, wl_seat_interface.name) && !self->seat_) {
        // The first seat; with none the compositor picks its default.
        self->seat_ = static_cast<wl_seat*>(
            wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 1u)));
    }
}

void WlrVirtualPointer::onGlobalRemove(void*, wl_registry*, unsigned) {}

bool WlrVirtualPointer::available() const {
    // The null test comes first because display_ is null too when the constructor gave up.
    return pointer_ && wl_display_get_error(display_) == 0;
}

void WlrVirtualPointer::readEvents() {
    // A closed socket stays readable, so the notifier is switched off or it would fire
    // continuously.
    if (wl_display_dispatch(display_) < 0)
        incoming_->setEnabled(false); // the compositor has gone
}

bool WlrVirtualPointer::send() {
    // A frame marks the end of one group of pointer events, so the compositor treats the motion
    // before it as complete.
    zwlr_virtual_pointer_v1_frame(pointer_);
    return wl_display_flush(display_) >= 0;
}

bool WlrVirtualPointer::moveBy(int dx, int dy) {
    if (!available())
        return false;
    zwlr_virtual_pointer_v1_motion(pointer_, nowMs(), wl_fixed_from_int(dx), wl_fixed_from_int(dy));
    return send();
}

bool WlrVirtualPointer::moveTo(int x, int y, const ScreenRect& layout) {
    // An empty layout would give a zero extent to divide by and a clamp whose upper bound is below
    // its lower one.
    if (!available() || layout.right <= layout.left || layout.bottom <= layout.top)
        return false;
    // Pixel x of a layout w wide is x / w of the way across.
    const auto w = static_cast<std::uint32_t>(layout.right - layout.left);
    const auto h = static_cast<std::uint32_t>(layout.bottom - layout.top);
    // Positions count from the layout's own corner, which may be negative. With left -1920 and
    // right 1920, w is 3840 and x = 0 gives ux = 1920, halfway across; x = 5000 is held at 3839.
    const auto ux = static_cast<std::uint32_t>(std::clamp(x - layout.left, 0, int(w) - 1));
    const auto uy = static_cast<std::uint32_t>(std::clamp(y - layout.top, 0, int(h) - 1));
    zwlr_virtual_pointer_v1_motion_absolute(pointer_, nowMs(), ux, uy, w, h);
    return send();
}
