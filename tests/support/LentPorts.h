/*
 * Puts a forwarding object, owned through a unique_ptr, round a port held by reference, so that
 * destroying the owner's port leaves the original alive. The argument's static type picks the
 * `lend` overload and with it the wrapper. Calls go down to the original; for the pointer device,
 * changes also come back up through a callback that lasts as long as the wrapper.
 */
#pragma once

#include "common/BrowserPort.h"
#include "common/MotionPorts.h"
#include "common/PointerDevicePort.h"

#include <memory>

// Ports for an owner that takes them whole (the run), lent from a test that
// keeps the fake itself to look at: each passes every call on to the fake,
// which must outlive it.
namespace LentPorts {

class Cursor final : public CursorPort {
public:
    explicit Cursor(CursorPort& to) : to_(to) {}
    bool read(ScreenPoint& pos) override { return to_.read(pos); }
    bool moveTo(int x, int y) override { return to_.moveTo(x, y); }
    bool available() const override { return to_.available(); }

private:
    CursorPort& to_;
};

class Browsers final : public BrowserFactory {
public:
    explicit Browsers(BrowserFactory& to) : to_(to) {}
    // The browser itself is not wrapped, so FakeBrowserFactory's `last` points at the very object
    // the owner receives.
    std::unique_ptr<Browser> create() override { return to_.create(); }
    bool canCreate() override { return to_.canCreate(); }
    QString browserName() override { return to_.browserName(); }

private:
    BrowserFactory& to_;
};

class PointerDevice final : public PointerDevicePort {
public:
    explicit PointerDevice(PointerDevicePort& to) : to_(to) {
        to_.watchChanges([this] { changed(); });
    }
    // The callback captured `this`; left in place, a later change would call into a destroyed
    // wrapper.
    ~PointerDevice() override { to_.watchChanges({}); }
    bool moveBy(int dx, int dy) override { return to_.moveBy(dx, dy); }
    bool moveTo(int x, int y, const ScreenRect& layout) override {
        return to_.moveTo(x, y, layout);
    }
    bool hasAbsoluteMotion() const override { return to_.hasAbsoluteMotion(); }
    bool available() const override { return to_.available(); }
    Refusal refusal() const override { return to_.refusal(); }
    bool asking() const override { return to_.asking(); }
    void askAgain() override { to_.askAgain(); }

private:
    PointerDevicePort& to_;
};

inline std::unique_ptr<CursorPort> lend(CursorPort& to) {
    return std::make_unique<Cursor>(to);
}
inline std::unique_ptr<BrowserFactory> lend(BrowserFactory& to) {
    return std::make_unique<Browsers>(to);
}
// Takes a pointer because the device is optional: null gives a null port.
inline std::unique_ptr<PointerDevicePort> lend(PointerDevicePort* to) {
    return to ? std::make_unique<PointerDevice>(*to) : nullptr;
}

} // namespace LentPorts
