#include "motion/MoverTick.h"

#include "common/Rounding.h"
#include "common/ticks/QuietTickCount.h"
#include "motion/MoverTiming.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// Thresholds of the random drift, compared in single precision.
constexpr float kDelayShorten = 0.1f;
constexpr float kDelayLengthen = 0.9f;
constexpr float kStepAdd = 0.05f;
constexpr float kStepSubtract = 0.95f;

constexpr double kDelayDriftFactor = 0.5;
constexpr int kWindowMinEdge = 10; // keep clear of the screen's left and top edge
constexpr int kScreenMargin = 7;   // margin at every screen edge

// A coordinate plus a step, kept inside the range of an int.
int offsetClamped(int coordinate, std::int16_t step) {
    const std::int64_t sum = std::int64_t{coordinate} + step;
    if (sum > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (sum < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(sum);
}

// A bounce sets one step component; it also drops the random wait and gives
// the current site its full browse time.
void bounce(MainWindowState& s, const MoverPorts& p, std::int16_t& step, double speed) {
    step = roundToInt16(speed);
    s.ExtraDelay = 0;
    p.rotation.restartPeriod();
}

// The ticks the mover waits between moves: a move comes once the wait count
// has reached it.
double moverWait(const MainWindowState& s) {
    return s.DelayTicks + s.ExtraDelay;
}

void driftDelay(MainWindowState& s, RandomSource& random) {
    const float r = random.next();
    const double h = (s.RandomizeLevel / 1000.0) * s.DelayTicks * kDelayDriftFactor;
    if (r < kDelayShorten) {
        s.ExtraDelay -= h;
        if (s.DelayTicks + s.ExtraDelay <= 0)
            s.ExtraDelay = 0;
    } else if (r > kDelayLengthen) {
        s.ExtraDelay += h;
    }
}

void driftStep(std::int16_t& step, double d, RandomSource& random) {
    const float r = random.next();
    if (r < kStepAdd)
        step = roundToInt16(step + d);
    else if (r > kStepSubtract)
        step = roundToInt16(step - d);
}

} // namespace

MoverTickDecision decideMoverTick(const MainWindowState& s, std::int32_t moverTicks) {
    MoverTickDecision d;
    // A work period of the schedule holds everything, a pending restart too.
    if (s.WorkPhase) {
        d.hold = true;
        d.counterAfter = moverTicks;
        return d;
    }
    d.restart = s.MoverRestartPending;
    d.move = reached(moverTicks, moverWait(s));
    d.counterAfter = d.move ? 0 : countedTick(moverTicks);
    return d;
}

int quietMoverTicks(const MainWindowState& s, int limit) {
    // A work period holds every tick; a pending restart acts on the next one.
    if (s.WorkPhase)
        return std::max(limit, 0);
    if (s.MoverRestartPending)
        return 0;
    return ticksBelow(moverWait(s), s.MoverTicks, limit);
}

int sleepableMoverTicks(const MainWindowState& s, int limit) {
    // The restart's tick counts the wait as a quiet one would; it is the
    // first of the ticks below the wait.
    if (s.MoverRestartPending && !s.WorkPhase)
        return ticksBelow(moverWait(s), s.MoverTicks, limit);
    return quietMoverTicks(s, limit);
}

void tmMover_Timer(MainWindowState& s, const MoverPorts& p) {
    const MoverTickDecision decision = decideMoverTick(s, s.MoverTicks);
    if (decision.hold)
        return;
    if (decision.restart) {
        s.MoverRestartPending = false;
        restartMoverTimer(p.tmMover);
    }
    s.MoverTicks = decision.counterAfter;
    if (!decision.move)
        return;

    // Failed reads leave these as they are; nothing is checked.
    ScreenRect rect;
    p.window.rect(rect);
    ScreenPoint pos;
    p.cursor.read(pos);
    const int x = pos.x;
    const int y = pos.y;
    p.cursor.moveTo(offsetClamped(x, s.StepX), offsetClamped(y, s.StepY));

    driftDelay(s, p.random);
    const double d = (s.RandomizeLevel / 1000.0) * s.MouseSpeed;
    driftStep(s.StepX, d, p.random);
    driftStep(s.StepY, d, p.random);

    // Later tests override earlier ones on the same component.
    if (p.window.state() == WindowShowState::Normal) {
        // The window bounds judge where the cursor was before this move.
        if (x < kWindowMinEdge || x < rect.left)
            bounce(s, p, s.StepX, s.MouseSpeed);
        if (x > rect.right)
            bounce(s, p, s.StepX, -s.MouseSpeed);
        if (y < kWindowMinEdge || y < rect.top)
            bounce(s, p, s.StepY, s.MouseSpeed);
        if (y > rect.bottom)
            bounce(s, p, s.StepY, -s.MouseSpeed);
    } else {
        // The screen bounds judge where the cursor is now; a failed read
        // leaves the position from before the move.
        p.cursor.read(pos);
        if (pos.x < kScreenMargin)
            bounce(s, p, s.StepX, s.MouseSpeed);
        if (pos.y < kScreenMargin)
            bounce(s, p, s.StepY, s.MouseSpeed);
        if (pos.x >= std::int64_t{s.ScreenWidth} - kScreenMargin)
            bounce(s, p, s.StepX, -s.MouseSpeed);
        if (pos.y >= std::int64_t{s.ScreenHeight} - kScreenMargin)
            bounce(s, p, s.StepY, -s.MouseSpeed);
    }
}
