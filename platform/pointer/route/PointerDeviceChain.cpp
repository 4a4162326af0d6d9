#include "platform/pointer/route/PointerDeviceChain.h"

PointerDeviceChain::PointerDeviceChain(std::vector<Maker> makers) : makers_(std::move(makers)) {
    settle();
}

void PointerDeviceChain::settle() {
    // Past every device already known to be missing; the last one stays.
    while (next_ < makers_.size() && (!current_ || current_->refusal() == Refusal::Missing)) {
        if (current_)
            missing_.push_back(std::move(current_));
        current_ = makers_[next_++]();
        current_->watchChanges([this] {
            settle();
            changed();
        });
    }
}
