#pragma once

#include "common/PointerDevicePort.h"

#include <QSocketNotifier>
#include <memory>

struct wl_display;
struct wl_registry;
struct org_kde_kwin_fake_input;

// KWin's fake-input device (KDE Plasma), over a Wayland connection of its
// own. KWin offers it only to a program whose executable is the one an
// installed desktop entry names and whose entry lists the interface
// (X-KDE-Wayland-Interfaces), and then asks the user nothing: the installed
// program moves the pointer from its first Start. The device must
// authenticate before KWin heeds its motion. Where KWin does not offer it (a
// build tree, another desktop), `available` is false and every call fails.
class KWinFakeInput final : public PointerDevicePort {
public:
    // Connects to $WAYLAND_DISPLAY and looks for the device (one round trip).
    KWinFakeInput();
    ~KWinFakeInput() override;
    KWinFakeInput(const KWinFakeInput&) = delete;
    KWinFakeInput& operator=(const KWinFakeInput&) = delete;

    bool moveBy(int dx, int dy) override;
    bool moveTo(int x, int y, const ScreenRect& layout) override;
    bool hasAbsoluteMotion() const override;
    bool available() const override;

    // The registry's callbacks.
    static void onGlobal(void* data, wl_registry* registry, unsigned name, const char* interface,
                         unsigned version);
    static void onGlobalRemove(void* data, wl_registry* registry, unsigned name);

private:
    void readEvents();

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    org_kde_kwin_fake_input* input_ = nullptr;
    unsigned version_ = 0;
    std::unique_ptr<QSocketNotifier> incoming_;
};
