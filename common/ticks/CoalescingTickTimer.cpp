/*
 * Works out tick times from an anchor and a count of delivered ticks, so a slightly late wake-up
 * does not shift later ones. The wake-up timer is single-shot: each firing settles, running the
 * due ticks of the whole group, then replans, arming every active timer for the tick after its
 * quiet ones. The group's ticking flag turns settle and replan into no-ops inside a tick, so ticks
 * never nest.
 */
#include "common/ticks/CoalescingTickTimer.h"

#include <algorithm>
#include <chrono>

namespace {
constexpr std::int64_t kNsPerMs = 1'000'000;

std::int64_t steadyNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Marks the group as inside a tick for as long as it lives.
class TickingScope {
public:
    // The destructor clears the flag even if the tick throws; otherwise the group would never
    // settle again.
    explicit TickingScope(bool& ticking) : ticking_(ticking) { ticking_ = true; }
    ~TickingScope() { ticking_ = false; }
    TickingScope(const TickingScope&) = delete;
    TickingScope& operator=(const TickingScope&) = delete;

private:
    bool& ticking_;
};
} // namespace

CoalescingTickTimer::CoalescingTickTimer(std::function<void()> tick, QuietTicks quietTicks,
                                         Clock clock)
    : tick_(std::move(tick)), quietTicks_(std::move(quietTicks)),
      clock_(clock ? std::move(clock) : Clock(steadyNow)), group_(std::make_shared<Group>()) {
    group_->timers.push_back(this);
    wake_.setSingleShot(true);
    wake_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&wake_, &QTimer::timeout, [this] { wake(); });
}

CoalescingTickTimer::~CoalescingTickTimer() {
    std::erase(group_->timers, this);
}

void CoalescingTickTimer::join(CoalescingTickTimer& other) {
    // This copy keeps the old group alive while the loop moves its last owners away from it.
    const std::shared_ptr<Group> theirs = other.group_;
    if (theirs == group_)
        return;
    for (CoalescingTickTimer* timer : theirs->timers) {
        timer->group_ = group_;
        group_->timers.push_back(timer);
    }
}

std::int64_t CoalescingTickTimer::periodNs() const {
    // An interval of 0 counts as 1 ms, which keeps settle from dividing by zero.
    return std::max(intervalMs_, 1) * kNsPerMs;
}

void CoalescingTickTimer::start() {
    active_ = true;
    anchor_ = clock_();
    delivered_ = 0;
    planned_ = 0;
    runnable_ = 0;
    // Tells a settle under way that the ticks it counted belong to a run that has ended.
    ++generation_;
    if (!group_->ticking)
        replanOwn(); // a tick's own restart is planned when the settle ends
}

void CoalescingTickTimer::stop() {
    active_ = false;
    runnable_ = 0;
    ++generation_;
    wake_.stop();
}

void CoalescingTickTimer::setInterval(int ms) {
    intervalMs_ = ms;
    if (active_)
        start();
}

void CoalescingTickTimer::settle() {
    Group& group = *group_;
    if (group.ticking)
        return;
    for (CoalescingTickTimer* t : group.timers) {
        t->runnable_ = 0;
        t->late_ = false;
        if (!t->active_)
            continue;
        t->settledAt_ = t->clock_();
        t->settleGeneration_ = t->generation_;
        // With a 100 ms period, 350 ms after the anchor and 1 tick delivered, 3 - 1 = 2 ticks are
        // due.
        const std::int64_t due = (t->settledAt_ - t->anchor_) / t->periodNs() - t->delivered_;
        if (due <= 0)
            continue;
        // The quiet ticks slept through and the one after them; any more were
        // missed, as a late plain timer misses them.
        t->runnable_ = std::min(due, t->planned_ + 1);
        // With planned_ at 1 and 5 ticks due, 2 run and the other 3 are dropped by the new anchor
        // below.
        t->late_ = due > t->runnable_;
    }
    // The due ticks of all timers, earliest first.
    for (;;) {
        CoalescingTickTimer* next = nullptr;
        for (CoalescingTickTimer* t : group.timers)
            if (t->runnable_ > 0 && (!next || t->nextTickAt() < next->nextTickAt()))
                next = t;
        if (!next)
            break;
        // Counted before tick_ runs: a start() inside it zeroes these counters, and updating them
        // afterwards would spoil the new run.
        ++next->delivered_;
        --next->runnable_;
        next->planned_ = std::max<std::int64_t>(next->planned_ - 1, 0);
        {
            TickingScope scope(group.ticking);
            next->tick_();
        }
        // A tick that stopped or restarted a timer ends that timer's run.
        for (CoalescingTickTimer* t : group.timers)
            if (!t->active_ || t->generation_ != t->settleGeneration_)
                t->runnable_ = 0, t->late_ = false;
    }
    for (CoalescingTickTimer* t : group.timers) {
        if (t->late_) {
            t->anchor_ = t->settledAt_;
            t->delivered_ = 0;
            t->late_ = false;
        }
    }
}

void CoalescingTickTimer::replan() {
    if (group_->ticking)
        return;
    for (CoalescingTickTimer* t : group_->timers)
        t->replanOwn();
}

void CoalescingTickTimer::replanOwn() {
    if (!active_)
        return;
    const int quiet = std::clamp(quietTicks_(kMaxQuietTicks), 0, kMaxQuietTicks);
    planned_ = quiet;
    // With a 100 ms period, 2 ticks delivered and 3 quiet, the wake-up is set for 600 ms after the
    // anchor.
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
    ++timer_.group_->changeDepth;
}

CoalescingTickTimer::Change::~Change() {
    // Inner changes leave the planning to the outermost one, since the state may still be
    // changing.
    if (--timer_.group_->changeDepth == 0)
        timer_.replan();
}
