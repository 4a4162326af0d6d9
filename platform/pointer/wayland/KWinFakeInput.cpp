/*
 * Moves the pointer through KWin's fake-input protocol on a private Wayland connection. The
 * constructor does the whole handshake: connect, collect the globals through onGlobal within a
 * time limit, authenticate, then hand the socket to a Qt notifier. It ends either with a bound
 * device or with every handle null, and the other methods rely on that. Moves are written and
 * flushed at once, so true means the request was sent, not that the pointer has moved.
 */
#include "platform/pointer/wayland/KWinFakeInput.h"

#include "platform/pointer/wayland/BoundedRoundtrip.h"

#include "fake-input-client-protocol.h"

#include "AppInfo.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>

namespace {

const wl_registry_listener kRegistryListener = {&KWinFakeInput::onGlobal,
                                                &KWinFakeInput::onGlobalRemove};

// Absolute motion came with the interface's third version.
constexpr unsigned kAbsoluteSince = 3;

} // namespace

KWinFakeInput::KWinFakeInput() {
    display_ = wl_display_connect(nullptr);
    if (!display_)
        return;
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistryListener, this);
    // onGlobal runs inside this round trip and sets input_, so a null input_ afterwards means the
    // device was not announced.
    if (!roundtripWithin(display_, kAnswerTimeoutMs) || !input_) {
        // Not offered to this program: nothing of ours stays behind.
        if (input_)
            org_kde_kwin_fake_input_destroy(input_);
        input_ = nullptr;
        wl_registry_destroy(registry_);
        registry_ = nullptr;
        wl_display_disconnect(display_);
        display_ = nullptr;
        return;
    }
    // Without this KWin drops the motion without a word.
    org_kde_kwin_fake_input_authenticate(input_, AppInfo::Title, "moves the pointer while it runs");
    wl_display_flush(display_);
    // KWin may still talk to us (globals coming and going); read it so its
    // messages never pile up.
    incoming_ =
        std::make_unique<QSocketNotifier>(wl_display_get_fd(display_), QSocketNotifier::Read);
    QObject::connect(incoming_.get(), &QSocketNotifier::activated, [this] { readEvents(); });
}

KWinFakeInput::~KWinFakeInput() {
    // The notifier watches the display's descriptor, so it goes before the connection closes. The
    // proxies belong to the display, so that goes last.
    incoming_.reset();
    if (input_)
        org_kde_kwin_fake_input_destroy(input_);
    if (registry_)
        wl_registry_destroy(registry_);
    if (display_)
        wl_display_disconnect(display_);
}

void KWinFakeInput::onGlobal(void* data, wl_registry* registry, unsigned name,
                             const char* interface, unsigned version) {
    auto* self = static_cast<KWinFakeInput*>(data);
    if (!std::strcmp(interface, org_kde_kwin_fake_input_interface.name) && !self->input_) {
        // Binding above the announced version is a protocol error, and above our generated
        // interface we have no code for it. If KWin announces 5 and ours is 4, 4 is bound.
        self->version_ = std::min<unsigned>(
            version, static_cast<unsigned>(org_kde_kwin_fake_input_interface.version));
        self->input_ = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, self->version_));
    }
}

void KWinFakeInput::onGlobalRemove(void*, wl_registry*, unsigned) {}

bool KWinFakeInput::available() const {
    return input_ && wl_display_get_error(display_) == 0;
}

bool KWinFakeInput::hasAbsoluteMotion() const {
    return version_ >= kAbsoluteSince;
}

void KWinFakeInput::readEvents() {
    // A closed socket stays readable, so the notifier would fire without end if left enabled.
    if (wl_display_dispatch(display_) < 0)
        incoming_->setEnabled(false); // KWin has gone
}

bool KWinFakeInput::moveBy(int dx, int dy) {
    if (!available())
        return false;
    org_kde_kwin_fake_input_pointer_motion(input_, wl_fixed_from_int(dx), wl_fixed_from_int(dy));
    return wl_display_flush(display_) >= 0;
}

bool KWinFakeInput::moveTo(int x, int y, const ScreenRect& layout) {
    // An empty layout is turned away here because std::clamp needs its low bound not to exceed its
    // high one.
    if (!available() || !hasAbsoluteMotion() || layout.right <= layout.left ||
        layout.bottom <= layout.top)
        return false;
    // KWin takes the point in its own layout's coordinates.
    const int ax = std::clamp(x, layout.left, layout.right - 1);
    // Right and bottom are exclusive: with top 0 and bottom 1080, a y of 2000 becomes 1079.
    const int ay = std::clamp(y, layout.top, layout.bottom - 1);
    org_kde_kwin_fake_input_pointer_motion_absolute(input_, wl_fixed_from_int(ax),
                                                    wl_fixed_from_int(ay));
    return wl_display_flush(display_) >= 0;
}
