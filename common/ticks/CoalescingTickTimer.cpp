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
    : tick_(std::move(tick)), quietTicks_(std::move(quietTicks)), clock_(std::move(clock)) {
    ownGroup_.timers.push_back(this);
}

CoalescingTickTimer::~CoalescingTickTimer() {
    std::erase(group_->timers, this);
    if (group_ != &ownGroup_ || ownGroup_.timers.empty())
        return;
    // The group outlives its leader: the next timer takes it over.
    CoalescingTickTimer* heir = ownGroup_.timers.front();
    heir->ownGroup_ = std::move(ownGroup_);
    for (CoalescingTickTimer* timer : heir->ownGroup_.timers)
        timer->group_ = &heir->ownGroup_;
}

void CoalescingTickTimer::join(CoalescingTickTimer& other) {
    Group* theirs = other.group_;
    if (theirs == group_)
        return;
    for (CoalescingTickTimer* timer : theirs->timers) {
        timer->group_ = group_;
        group_->timers.push_back(timer);
    }
    theirs->timers.clear();
}

std::int64_t CoalescingTickTimer::now() const {
    return clock_ ? clock_() : steadyNow();
}

void CoalescingTickTimer::start() {
    const Group& group = *group_;
    const bool asOfTick = group.ticking && group.tickAt >= 0;
    active_ = true;
    anchor_ = asOfTick ? group.tickAt : now();
    delivered_ = 0;
    // Restarted by its own tick as of that tick's time, at the same period,
    // the timer's ticks keep their times, and so the plan for them holds.
    if (!asOfTick || group.ticker != this)
        planned_ = 0;
    runnable_ = 0;
    planStale_ = true;
    ++generation_;
    wake_.come(); // set for the run of periods that ended
    if (!group_->ticking)
        replanOwn(anchor_); // a tick's own restart is planned when the settle ends
}

void CoalescingTickTimer::stop() {
    active_ = false;
    runnable_ = 0;
    ++generation_;
    // A tick's own stop (often a restart) is carried out when the settle ends.
    if (group_->ticking)
        planStale_ = true;
    else
        wake_.cancel();
}

void CoalescingTickTimer::setInterval(int ms) {
    intervalMs_ = ms;
    const std::int64_t periodNs = std::max(ms, 1) * kNsPerMs;
    if (periodNs != periodNs_)
        planned_ = 0; // planned for ticks at the old period
    periodNs_ = periodNs;
    if (active_)
        start();
}

void CoalescingTickTimer::settle() {
    settleGroup();
}

bool CoalescingTickTimer::settleGroup() {
    Group& group = *group_;
    if (group.ticking)
        return false;
    const std::int64_t settledAt = now(); // the timers of a group run on one clock
    bool anyDue = false;
    for (CoalescingTickTimer* t : group.timers)
        anyDue |= t->takeDueTicks(settledAt);
    if (!anyDue)
        return false;
    // The due ticks of all timers, earliest first.
    bool acted = false;
    for (;;) {
        CoalescingTickTimer* next = nullptr;
        std::int64_t nextAt = 0;
        for (CoalescingTickTimer* t : group.timers) {
            if (t->runnable_ <= 0)
                continue;
            const std::int64_t at = t->nextTickAt();
            if (!next || at < nextAt)
                next = t, nextAt = at;
        }
        if (!next)
            break;
        ++next->delivered_;
        --next->runnable_;
        const bool slept = next->planned_ > 0;
        if (slept) {
            --next->planned_; // one of the quiet ticks planned: it changes nothing shared
        } else {
            acted = true;
            next->planStale_ = true;
        }
        group.ticker = next;
        group.tickAt = slept ? nextAt : -1;
        {
            TickingScope scope(group.ticking);
            next->tick_();
        }
        group.ticker = nullptr;
        group.tickAt = -1;
        // A tick that stopped or restarted a timer ends that timer's run; a
        // restart as of a tick slept through may leave ticks due already.
        for (CoalescingTickTimer* t : group.timers)
            if (t->generation_ != t->settleGeneration_)
                t->takeDueTicks(settledAt);
    }
    for (CoalescingTickTimer* t : group.timers) {
        if (t->late_) {
            t->anchor_ = t->settledAt_;
            t->delivered_ = 0;
            t->late_ = false;
            t->planStale_ = true;
        }
        if (!t->active_)
            t->wake_.cancel(); // stopped by a tick
    }
    return acted;
}

bool CoalescingTickTimer::takeDueTicks(std::int64_t settledAt) {
    runnable_ = 0;
    late_ = false;
    settledAt_ = settledAt;
    settleGeneration_ = generation_;
    if (!active_)
        return false;
    const std::int64_t due = (settledAt - anchor_) / periodNs_ - delivered_;
    if (due <= 0)
        return false;
    // The quiet ticks slept through and the one after them; any more were
    // missed, as a late plain timer misses them.
    runnable_ = std::min(due, planned_ + 1);
    late_ = due > runnable_;
    return true;
}

void CoalescingTickTimer::replan() {
    replanGroup(true);
}

void CoalescingTickTimer::replanGroup(bool all) {
    if (group_->ticking)
        return;
    std::int64_t at = -1;
    for (CoalescingTickTimer* t : group_->timers) {
        if (!t->active_ || !(all || t->planStale_ || !t->wake_.isSet()))
            continue;
        if (at < 0)
            at = now();
        t->replanOwn(at);
    }
}

void CoalescingTickTimer::replanOwn(std::int64_t at) {
    if (!active_)
        return;
    planStale_ = false;
    const int quiet = std::clamp(quietTicks_(kMaxQuietTicks), 0, kMaxQuietTicks);
    planned_ = quiet;
    const std::int64_t target = anchor_ + (delivered_ + quiet + 1) * periodNs_;
    if (wake_.isSet() && target == wakeAt_)
        return;
    // A wake-up still to come that was set only because the timer sleeps
    // through so many ticks at most stays where the plan moves later: the
    // tick it comes for is one of the quiet ones, so it only runs the ticks
    // due and plans again. Moving it would restart a Qt timer each time
    // another timer's wake-up runs one of this timer's quiet ticks (the
    // rotation's, while browsing is off, at every second of motion).
    if (wake_.isSet() && wakeAtSleepLimit_ && wakeAt_ < target && wakeAt_ > at)
        return;
    wakeAt_ = target;
    wakeAtSleepLimit_ = quiet == kMaxQuietTicks;
    wake_.set(target, at);
}

void CoalescingTickTimer::wake() {
    ++wakeUps_;
    wake_.come();
    // Quiet ticks alone leave every other timer's plan as it was.
    replanGroup(settleGroup());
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
