#include "common/ticks/PreciseWakeUp.h"

#include "common/ticks/CoalescingTickTimer.h"

#include <algorithm>
#include <chrono>

namespace {
constexpr std::int64_t kNsPerMs = 1'000'000;
} // namespace

void PreciseWakeUp::set(std::int64_t at, std::int64_t now) {
    set_ = true;
    // Qt moves a running timer's time on by its period each time it fires,
    // unless it fired a whole period late (then it counts from that moment,
    // which the clock having passed `firesNext_` rules out). Qt read its clock
    // after ours when the timer started, so its time is at or just after
    // `firesNext_`.
    if (timer_.isActive() && at <= firesNext_ && firesNext_ - at < kNsPerMs && now < firesNext_)
        return;
    // Rounded up: a Qt timer never fires before its time, so the wake-up
    // never comes before `at`.
    const std::int64_t wait = std::max<std::int64_t>(at - now, 0);
    const std::int64_t ms = (wait + kNsPerMs - 1) / kNsPerMs;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    timer_.start(std::chrono::milliseconds(ms), Qt::PreciseTimer, this);
#else
    timer_.start(int(ms), Qt::PreciseTimer, this);
#endif
    everyNs_ = ms * kNsPerMs;
    firesNext_ = now + everyNs_;
}

void PreciseWakeUp::cancel() {
    set_ = false;
    timer_.stop();
}

void PreciseWakeUp::timerEvent(QTimerEvent*) {
    // The only timer of this object.
    firesNext_ += everyNs_;
    if (set_) {
        set_ = false;
        owner_.wake();
    }
    // Nothing new was set for the same rhythm, or nothing at all.
    if (!set_)
        timer_.stop();
}
