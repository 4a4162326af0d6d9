#include "motion/CoalescingTickTimer.h"

#include <algorithm>
#include <chrono>

namespace {
constexpr std::int64_t kNsPerMs = 1'000'000;

std::int64_t steadyNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

CoalescingTickTimer::CoalescingTickTimer(std::function<void()> tick, QuietTicks quietTicks,
                                         Clock clock)
    : tick_(std::move(tick)), quietTicks_(std::move(quietTicks)),
      clock_(clock ? std::move(clock) : Clock(steadyNow)) {
    wake_.setSingleShot(true);
    wake_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&wake_, &QTimer::timeout, [this] { wake(); });
}

std::int64_t CoalescingTickTimer::periodNs() const {
    return std::max(intervalMs_, 1) * kNsPerMs;
}

void CoalescingTickTimer::start() {
    active_ = true;
    anchor_ = clock_();
    delivered_ = 0;
    planned_ = 0;
    ++generation_;
    replan();
}

void CoalescingTickTimer::stop() {
    active_ = false;
    ++generation_;
    wake_.stop();
}

void CoalescingTickTimer::setInterval(int ms) {
    intervalMs_ = ms;
    if (active_)
        start();
}

void CoalescingTickTimer::settle() {
    if (!active_ || ticking_)
        return;
    const std::int64_t now = clock_();
    const std::int64_t due = (now - anchor_) / periodNs() - delivered_;
    if (due <= 0)
        return;
    // The quiet ticks slept through and the one after them; any more were
    // missed, as a late plain timer misses them.
    const std::int64_t runnable = std::min(due, planned_ + 1);
    const unsigned generation = generation_;
    for (std::int64_t i = 0; i < runnable; ++i) {
        ++delivered_;
        planned_ = std::max<std::int64_t>(planned_ - 1, 0);
        ticking_ = true;
        tick_();
        ticking_ = false;
        if (!active_ || generation_ != generation)
            return; // the tick stopped or restarted the timer
    }
    if (due > runnable) {
        anchor_ = now;
        delivered_ = 0;
    }
}

void CoalescingTickTimer::replan() {
    if (!active_ || ticking_)
        return;
    const int quiet = std::clamp(quietTicks_(kMaxQuietTicks), 0, kMaxQuietTicks);
    planned_ = quiet;
    const std::int64_t target = anchor_ + (delivered_ + quiet + 1) * periodNs();
    if (wake_.isActive() && target == wakeAt_)
        return;
    const std::int64_t wait = std::max<std::int64_t>(target - clock_(), 0);
    wakeAt_ = target;
    // Rounded up: a Qt timer never fires before its time, so the tick is due
    // when the wake-up comes.
    wake_.start(int((wait + kNsPerMs - 1) / kNsPerMs));
}

void CoalescingTickTimer::wake() {
    ++wakeUps_;
    settle();
    replan();
}

CoalescingTickTimer::Change::Change(CoalescingTickTimer& timer) : timer_(timer) {
    timer_.settle();
    ++timer_.changeDepth_;
}

CoalescingTickTimer::Change::~Change() {
    if (--timer_.changeDepth_ == 0)
        timer_.replan();
}
