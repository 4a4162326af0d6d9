#pragma once

#include "common/PointerDevicePort.h"

#include <QSocketNotifier>
#include <memory>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwlr_virtual_pointer_manager_v1;
struct zwlr_virtual_pointer_v1;

// A pointer device of our own in a compositor that offers the wlroots
// virtual-pointer protocol (sway, Hyprland, river, wayfire, labwc), over a
// Wayland connection of its own, so it works whatever platform Qt itself runs
// on. Its motion is the seat's input: it moves the visible pointer and resets
// the session's idle time. Where the compositor does not offer the protocol
// (or there is no compositor), `available` is false and every call fails.
class WlrVirtualPointer final : public PointerDevicePort {
public:
    // Connects to $WAYLAND_DISPLAY and asks for the device (one round trip,
    // given two seconds at most: a compositor that does not answer by then
    // offers nothing).
    WlrVirtualPointer();
    ~WlrVirtualPointer() override;
    WlrVirtualPointer(const WlrVirtualPointer&) = delete;
    WlrVirtualPointer& operator=(const WlrVirtualPointer&) = delete;

    bool moveBy(int dx, int dy) override;
    bool moveTo(int x, int y, const ScreenRect& layout) override;
    bool hasAbsoluteMotion() const override { return true; }
    bool available() const override;

    // The registry's callbacks.
    static void onGlobal(void* data, wl_registry* registry, unsigned name, const char* interface,
                         unsigned version);
    static void onGlobalRemove(void* data, wl_registry* registry, unsigned name);

private:
    bool send();
    void readEvents();

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    zwlr_virtual_pointer_manager_v1* manager_ = nullptr;
    zwlr_virtual_pointer_v1* pointer_ = nullptr;
    std::unique_ptr<QSocketNotifier> incoming_;
};
