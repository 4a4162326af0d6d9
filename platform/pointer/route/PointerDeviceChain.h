#pragma once

#include "common/PointerDevicePort.h"

#include <functional>
#include <memory>
#include <vector>

// Relative-motion pointer devices tried in turn: the first one stands in
// until it turns out to be missing, then the next one is made, and so on.
// Each answers whether it works only later (over the session bus), so the
// choice cannot be made up front; a later device is made only when needed,
// because making it may already reach out to the desktop. A device that was
// declined or lost stays the one in use: it is the session's way, and it may
// be asked again.
class PointerDeviceChain final : public PointerDevicePort {
public:
    using Maker = std::function<std::unique_ptr<PointerDevicePort>()>;

    explicit PointerDeviceChain(std::vector<Maker> makers);

    bool moveBy(int dx, int dy) override { return current_->moveBy(dx, dy); }
    bool moveTo(int, int, const ScreenRect&) override { return false; }
    bool hasAbsoluteMotion() const override { return false; }
    bool available() const override { return current_->available(); }
    Refusal refusal() const override { return current_->refusal(); }
    bool asking() const override { return current_->asking(); }
    void askAgain() override { current_->askAgain(); }

    // The device in use now.
    PointerDevicePort& current() { return *current_; }

private:
    void settle();

    std::vector<Maker> makers_;
    std::size_t next_ = 0;
    std::unique_ptr<PointerDevicePort> current_;
    // Devices that turned out missing; kept, as one may be calling back.
    std::vector<std::unique_ptr<PointerDevicePort>> missing_;
};
