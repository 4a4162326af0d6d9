/*
 * Runs the mover one tick at a time over fake ports and checks the state it leaves and the calls
 * the fakes recorded. A test builds a Rig, sets the state, the window or the scripted draws it
 * needs, ticks, and then compares steps, wait count, cursor moves and timer calls. The tables pin
 * the exact thresholds, rounding and order of tests within a tick. Two further groups check that
 * the forecasts of ticks the timer may sleep through agree with what ticking really does. Replaced
 * global new and delete operators let the last test count heap use.
 */
#include "FakeMotionPorts.h"
#include "FakeRotation.h"
#include "FakeTimer.h"
#include "ScriptedRandom.h"
#include "common/Rounding.h"
#include "motion/MouseMoveRestart.h"
#include "motion/MoverTick.h"

#include <QtTest>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

// Counts heap allocations while `g_countAllocations` is set, to show that a
// tick allocates nothing.
static std::atomic<bool> g_countAllocations{false};
// Atomic because the replaced operator new serves every thread of the test program.
static std::atomic<long> g_allocations{0};

// Replaces the global operator for the whole program, Qt's inline code and the test library
// included, so it must work at all times and count only when asked. The default array form
// forwards here and is counted too; direct malloc calls are not.
void* operator new(std::size_t size) {
    // The flag is off outside the measured stretch, so building a rig or reporting a result does
    // not show up in the count.
    if (g_countAllocations)
        ++g_allocations;
    // malloc(0) may return null, which would look like a failure, so an empty request asks for one
    // byte.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    // A throwing operator new may not return null; its callers use the pointer without a check.
    throw std::bad_alloc();
}
// Memory from the operator above comes from malloc, so it has to go back through free; the
// library's own delete need not match.
void operator delete(void* p) noexcept {
    std::free(p);
}
// Since C++14 the compiler may call this sized form instead, so it has to release to the same heap
// as the plain one.
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

using Call = FakeTimer::Call;
using Op = FakeTimer::Op;
// Test table columns store their values as meta types, so a type used in addColumn must be
// declared one, and at global scope, outside the namespace below.
Q_DECLARE_METATYPE(WindowShowState)
Q_DECLARE_METATYPE(ScreenRect)
Q_DECLARE_METATYPE(ScreenPoint)

namespace {

// The largest float under v, for a v above 0. With it a row sits one representable step from a
// threshold, so a test that used <= in place of < would be caught.
float kBelow(float v) {
    return std::nextafter(v, 0.0f);
}
// The smallest float over v, for a v below 1; at 1 it would return 1 itself.
float kAbove(float v) {
    return std::nextafter(v, 1.0f);
}

// A full restart as the fake timer records it. Tests compare the whole list, so a missing, extra
// or reordered call fails as surely as a wrong interval.
const std::vector<Call> kRestart{{Op::Stop, 0}, {Op::Interval, 100}, {Op::Start, 0}};

// A running mover over fake ports: the window at (100,100)-(400,300) shown
// normally, the cursor inside it, no random drift unless a test asks.
struct Rig {
    FakeCursor cursor;
    FakeWindow window;
    FakeTimer timer;
    ScriptedRandom random;
    MainWindowState s;
    // Built from s, so s has to stay declared above it: members are initialised in the order of
    // their declaration.
    FakeRotation rotation{s};

    Rig() {
        timer.active = true;
        timer.interval = 100;
        s.StepX = 1;
        s.StepY = 1;
        s.DelayTicks = 1;
        s.ExtraDelay = 0.5; // a bounce sets it to 0
        s.MouseSpeed = 3;
        // Drift amounts are scaled by this level, so at 0 even a draw that triggers drift adds
        // nothing.
        s.RandomizeLevel = 0;
        s.BrowseTime = 10;
        s.PageSeconds = 4; // a bounce sets it to BrowseTime
        s.ScreenWidth = 1280;
        s.ScreenHeight = 1024;
    }
    // The ports go in by position, so their order here must follow the parameter type. The random
    // source is a parameter so that a test can put the real generator in place of the script.
    void tick(RandomSource& r) { tmMover_Timer(s, {cursor, window, timer, r, rotation}); }
    void tick() { tick(random); }
    // A tick on which the wait is over, so the cursor moves.
    void moveTick() {
        // The largest count is past any wait the callers of this helper set, so the tick moves
        // whatever DelayTicks and ExtraDelay are.
        s.MoverTicks = std::numeric_limits<std::int32_t>::max();
        tick();
    }
    // Works because the constructor seeds values a bounce would change: ExtraDelay 0.5 and
    // PageSeconds 4 against BrowseTime 10. A test that sets ExtraDelay to 0 itself leaves only the
    // PageSeconds half to tell.
    bool bounced() const { return s.ExtraDelay == 0 && s.PageSeconds == s.BrowseTime; }
};

// The wait a row of the quiet-count tables sets: the delay, its random part,
// the wait count, the work period and a pending restart.
void setWaitFromRow(Rig& rig) {
    // QFETCH finds a column of the current row by name and type, so each table used with this
    // helper must declare these five columns exactly as spelled here.
    QFETCH(int, delayTicks);
    QFETCH(double, extraDelay);
    QFETCH(int, moverTicks);
    QFETCH(bool, workPhase);
    QFETCH(bool, restartPending);
    rig.s.DelayTicks = delayTicks;
    rig.s.ExtraDelay = extraDelay;
    rig.s.MoverTicks = moverTicks;
    rig.s.WorkPhase = workPhase;
    rig.s.MoverRestartPending = restartPending;
}

} // namespace

// QtTest runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. Each test builds its own Rig, so no mover state carries over between rows.
class TestMotion : public QObject {
    Q_OBJECT
private slots:
    // Moves come ceil(W) + 1 ticks apart, W = DelayTicks + ExtraDelay.
    void timing_data() {
        QTest::addColumn<int>("delayTicks");
        QTest::addColumn<double>("extraDelay");
        QTest::addColumn<int>("spacing");
        // W is 1: tick 1 raises the count from 0 to 1, tick 2 finds the wait reached and moves.
        QTest::newRow("0.1 s: every 2nd tick") << 1 << 0.0 << 2;
        QTest::newRow("1 s: every 11th tick") << 10 << 0.0 << 11;
        // W is 3.5: four ticks count to 4, the first whole count not below 3.5, and the fifth
        // moves.
        QTest::newRow("fraction rounds the wait up") << 3 << 0.5 << 5;
        // W is 1.01: a count of 1 is still short of it, so the move comes on tick 3 and not on
        // tick 2.
        QTest::newRow("tiny fraction still a tick more") << 1 << 0.01 << 3;
        QTest::newRow("negative extra") << 2 << -0.5 << 3;
        // W is 5 - 2 = 3, so three ticks count and the fourth moves.
        QTest::newRow("negative extra to a whole") << 5 << -2.0 << 4;
    }
    void timing() {
        QFETCH(int, delayTicks);
        QFETCH(double, extraDelay);
        QFETCH(int, spacing);
        Rig rig;
        rig.s.DelayTicks = delayTicks;
        rig.s.ExtraDelay = extraDelay;
        rig.s.MoverTicks = 0; // as right after a move
        std::vector<int> moveTicks;
        // Long enough for exactly five moves, so the list compared below also shows that the
        // spacing does not creep.
        for (int t = 1; t <= spacing * 5; ++t) {
            const auto before = rig.cursor.moves.size();
            const int drawsBefore = rig.random.draws;
            rig.tick();
            const bool moved = rig.cursor.moves.size() > before;
            if (moved)
                moveTicks.push_back(t);
            // A move draws three numbers; a waiting tick none.
            QCOMPARE(rig.random.draws - drawsBefore, moved ? 3 : 0);
        }
        QCOMPARE(moveTicks,
                 (std::vector<int>{spacing, 2 * spacing, 3 * spacing, 4 * spacing, 5 * spacing}));
        // Five steps of 1 take the cursor from 200 to 205 on both axes, well inside the window, so
        // the extra delay must come through untouched.
        QCOMPARE(rig.s.ExtraDelay, extraDelay); // no bounce inside the window
        QVERIFY(rig.timer.calls.empty());
    }

    // The target is the position just read plus the step: 200 - 4 = 196 and 200 + 7 = 207. The
    // move also sets the wait count back to 0.
    void moveAddsStepToReadPosition() {
        Rig rig;
        rig.s.StepX = -4;
        rig.s.StepY = 7;
        rig.moveTick();
        QCOMPARE(rig.cursor.moves.size(), std::size_t{1});
        QCOMPARE(rig.cursor.moves[0].x, 196);
        QCOMPARE(rig.cursor.moves[0].y, 207);
        QCOMPARE(rig.s.MoverTicks, 0);
    }

    // Draw order: delay, then x, then y. h = level/1000 * DelayTicks * 0.5.
    void delayDrift_data() {
        QTest::addColumn<float>("r");
        QTest::addColumn<double>("level");
        QTest::addColumn<int>("delayTicks");
        QTest::addColumn<double>("extraBefore");
        QTest::addColumn<double>("extraAfter");
        // h is 1000/1000 * 10 * 0.5 = 5, so 2 goes to -3; the whole wait is then 7, still above 0,
        // and the value is kept.
        QTest::newRow("r 0 shortens") << 0.0f << 1000.0 << 10 << 2.0 << -3.0;
        // Both limits are strict: a draw shortens only below 0.1 and lengthens only above 0.9, and
        // the limits themselves do nothing.
        QTest::newRow("just below 0.1 shortens") << kBelow(0.1f) << 1000.0 << 10 << 2.0 << -3.0;
        QTest::newRow("0.1 exactly: nothing") << 0.1f << 1000.0 << 10 << 2.0 << 2.0;
        QTest::newRow("middle: nothing") << 0.5f << 1000.0 << 10 << 2.0 << 2.0;
        QTest::newRow("0.9 exactly: nothing") << 0.9f << 1000.0 << 10 << 2.0 << 2.0;
        QTest::newRow("just above 0.9 lengthens") << kAbove(0.9f) << 1000.0 << 10 << 2.0 << 7.0;
        QTest::newRow("top of range lengthens") << kBelow(1.0f) << 1000.0 << 10 << 2.0 << 7.0;
        QTest::newRow("level scales the step") << 0.0f << 200.0 << 10 << 0.0 << -1.0;
        // h is 0.2 * 1 * 0.5 = 0.1. The extra delay may itself be negative, since the wait of 1 -
        // 0.1 = 0.9 is above 0.
        QTest::newRow("wait left above 0 keeps it") << 0.0f << 200.0 << 1 << 0.0 << -0.1;
        // -5 - 5 = -10 would make the whole wait 10 - 10 = 0, so the extra delay goes back to 0
        // and the wait to DelayTicks.
        QTest::newRow("wait down to exactly 0 resets") << 0.0f << 1000.0 << 10 << -5.0 << 0.0;
        // h is 0.5, so -0.6 becomes -1.1 and the wait 1 - 1.1 falls below 0, which resets the
        // extra delay in the same way.
        QTest::newRow("wait below 0 resets") << 0.0f << 1000.0 << 1 << -0.6 << 0.0;
        QTest::newRow("level 0: no change") << 0.0f << 0.0 << 10 << 2.0 << 2.0;
    }
    void delayDrift() {
        QFETCH(float, r);
        QFETCH(double, level);
        QFETCH(int, delayTicks);
        QFETCH(double, extraBefore);
        QFETCH(double, extraAfter);
        Rig rig;
        rig.s.RandomizeLevel = level;
        rig.s.DelayTicks = delayTicks;
        rig.s.ExtraDelay = extraBefore;
        // Only the delay draw is scripted. The x and y draws fall back to 0.5, which is why the
        // steps checked below must still be 1.
        rig.random.script = {r};
        rig.moveTick();
        // QCOMPARE compares doubles with a relative tolerance, so a result such as -0.1 need not
        // match to the last bit. The cursor is inside the window, so no bounce overwrites the
        // value first.
        QCOMPARE(rig.s.ExtraDelay, extraAfter);
        QCOMPARE(rig.s.StepX, std::int16_t{1});
        QCOMPARE(rig.s.StepY, std::int16_t{1});
    }

    // d = level/1000 * MouseSpeed; the result is rounded half to even.
    void stepDrift_data() {
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<float>("r");
        QTest::addColumn<int>("stepBefore");
        QTest::addColumn<double>("speed");
        QTest::addColumn<double>("level");
        QTest::addColumn<int>("stepAfter");
        // d is 0.5 * 3 = 1.5; 1 + 1.5 = 2.5 lies halfway and goes to the even 2, where rounding
        // half up would give 3.
        QTest::newRow("x: r 0 adds, 2.5 to 2") << false << 0.0f << 1 << 3.0 << 500.0 << 2;
        QTest::newRow("x: just below 0.05 adds")
            << false << kBelow(0.05f) << 1 << 3.0 << 1000.0 << 4;
        QTest::newRow("x: 0.05 exactly: nothing") << false << 0.05f << 1 << 3.0 << 1000.0 << 1;
        QTest::newRow("x: 0.95 exactly: nothing") << false << 0.95f << 1 << 3.0 << 1000.0 << 1;
        // d is 3, so 1 - 3 = -2: drift can turn the direction of travel without any bounce.
        QTest::newRow("x: just above 0.95 subtracts")
            << false << kAbove(0.95f) << 1 << 3.0 << 1000.0 << -2;
        // 1 - 1.5 = -0.5 rounds to the even 0, so drift can also leave an axis standing still.
        QTest::newRow("x: through 0 (-0.5 to 0)") << false << 0.99f << 1 << 3.0 << 500.0 << 0;
        QTest::newRow("x: 3.5 to 4") << false << 0.0f << 2 << 3.0 << 500.0 << 4;
        // The steps are 16 bits wide; 1 + 1e12 has to stop at the type's limit and not wrap round.
        QTest::newRow("x: huge speed clamps high") << false << 0.0f << 1 << 1e12 << 1000.0 << 32767;
        QTest::newRow("x: huge speed clamps low")
            << false << 0.99f << 1 << 1e12 << 1000.0 << -32768;
        QTest::newRow("y: r 0 adds") << true << 0.0f << 1 << 3.0 << 1000.0 << 4;
        QTest::newRow("y: 0.05 exactly: nothing") << true << 0.05f << 1 << 3.0 << 1000.0 << 1;
        QTest::newRow("y: just above 0.95 subtracts")
            << true << kAbove(0.95f) << 1 << 3.0 << 1000.0 << -2;
        QTest::newRow("y: huge speed clamps") << true << 0.0f << 1 << 1e12 << 1000.0 << 32767;
    }
    void stepDrift() {
        QFETCH(bool, vertical);
        QFETCH(float, r);
        QFETCH(int, stepBefore);
        QFETCH(double, speed);
        QFETCH(double, level);
        QFETCH(int, stepAfter);
        Rig rig;
        rig.window.frame = {-100000, -100000, 100000, 100000}; // no bounce
        rig.s.MouseSpeed = speed;
        rig.s.RandomizeLevel = level;
        // Both axes start with the same step, so a drift applied to the wrong axis shows up in the
        // check of the other one.
        rig.s.StepX = rig.s.StepY = static_cast<std::int16_t>(stepBefore);
        // delay draw neutral, then x, then y
        rig.random.script =
            vertical ? std::vector<float>{0.5f, 0.5f, r} : std::vector<float>{0.5f, r, 0.5f};
        rig.moveTick();
        // The 16-bit steps widen to int here because QCOMPARE needs both sides to be of one type.
        const int drifted = vertical ? rig.s.StepY : rig.s.StepX;
        const int other = vertical ? rig.s.StepX : rig.s.StepY;
        QCOMPARE(drifted, stepAfter);
        QCOMPARE(other, stepBefore);
        QVERIFY(!rig.bounced());
    }

    // Window shown normally: the position before the move is tested against
    // the window's frame (100,100)-(400,300) and x, y >= 10.
    void windowBounds_data() {
        QTest::addColumn<ScreenRect>("frame");
        QTest::addColumn<ScreenPoint>("pos");
        QTest::addColumn<int>("stepX");
        QTest::addColumn<int>("stepY");
        QTest::addColumn<double>("speed");
        QTest::addColumn<int>("expectX");
        QTest::addColumn<int>("expectY");
        QTest::addColumn<bool>("bounce");
        const ScreenRect w{100, 100, 400, 300};
        // The frame reaches past the screen's left and top edges, so at x or y near 10 only the
        // fixed limit of 10 can cause a turn.
        const ScreenRect offLeftTop{-50, -50, 400, 300};
        QTest::newRow("inside") << w << ScreenPoint{200, 200} << 1 << 1 << 3.0 << 1 << 1 << false;
        // The edges themselves count as inside: x 100 and x 400 pass, x 99 and x 401 turn.
        QTest::newRow("on left edge")
            << w << ScreenPoint{100, 200} << -1 << 1 << 3.0 << -1 << 1 << false;
        // A turn does not flip the old step. It sets the step to the rounded speed pointing back
        // inside, so -1 becomes 3.
        QTest::newRow("left of window")
            << w << ScreenPoint{99, 200} << -1 << 1 << 3.0 << 3 << 1 << true;
        // The step already points inwards and keeps its value, yet this counts as a bounce and
        // resets the delay and the page time.
        QTest::newRow("left of window, already right")
            << w << ScreenPoint{99, 200} << 3 << 1 << 3.0 << 3 << 1 << true;
        QTest::newRow("on right edge")
            << w << ScreenPoint{400, 200} << 1 << 1 << 3.0 << 1 << 1 << false;
        QTest::newRow("right of window")
            << w << ScreenPoint{401, 200} << 1 << 1 << 3.0 << -3 << 1 << true;
        QTest::newRow("on top edge")
            << w << ScreenPoint{200, 100} << 1 << -1 << 3.0 << 1 << -1 << false;
        QTest::newRow("above window")
            << w << ScreenPoint{200, 99} << 1 << -1 << 3.0 << 1 << 3 << true;
        QTest::newRow("on bottom edge")
            << w << ScreenPoint{200, 300} << 1 << 1 << 3.0 << 1 << 1 << false;
        QTest::newRow("below window")
            << w << ScreenPoint{200, 301} << 1 << 1 << 3.0 << 1 << -3 << true;
        QTest::newRow("corner") << w << ScreenPoint{99, 301} << -1 << 1 << 3.0 << 3 << -3 << true;
        // 9 is right of the frame's left edge at -50 but below 10, so the cursor still turns; 10
        // in the next row does not.
        QTest::newRow("x 9 off-screen window")
            << offLeftTop << ScreenPoint{9, 200} << -1 << 1 << 3.0 << 3 << 1 << true;
        QTest::newRow("x 10 off-screen window")
            << offLeftTop << ScreenPoint{10, 200} << -1 << 1 << 3.0 << -1 << 1 << false;
        QTest::newRow("y 9 off-screen window")
            << offLeftTop << ScreenPoint{200, 9} << 1 << -1 << 3.0 << 1 << 3 << true;
        QTest::newRow("y 10 off-screen window")
            << offLeftTop << ScreenPoint{200, 10} << 1 << -1 << 3.0 << 1 << -1 << false;
        // Tested before the move: one step past the edge goes unnoticed.
        QTest::newRow("edge, move goes past")
            << w << ScreenPoint{400, 200} << 5 << 1 << 3.0 << 5 << 1 << false;
        // A frame turned inside out trips both tests; the later one wins.
        QTest::newRow("x: right test overrides left")
            << ScreenRect{300, 100, 200, 300} << ScreenPoint{250, 200} << 1 << 1 << 3.0 << -3 << 1
            << true;
        // y 250 is above the top at 300, which gives 3, and then below the bottom at 200, which
        // gives -3. Swapping the two tests would change the result.
        QTest::newRow("y: bottom test overrides top")
            << ScreenRect{100, 300, 400, 200} << ScreenPoint{200, 250} << 1 << 1 << 3.0 << 1 << -3
            << true;
        QTest::newRow("speed 2.5 gives 2")
            << w << ScreenPoint{99, 99} << -1 << -1 << 2.5 << 2 << 2 << true;
        // 3.5 rounds to the even 4 and is then pointed back inside, giving -4 on both axes.
        QTest::newRow("speed 3.5 gives 4")
            << w << ScreenPoint{401, 301} << 1 << 1 << 3.5 << -4 << -4 << true;
        QTest::newRow("speed 0 stops the axis")
            << w << ScreenPoint{401, 200} << 1 << 1 << 0.0 << 0 << 1 << true;
        // x is left of the window and y below it, so one row reaches both ends of the 16-bit
        // range.
        QTest::newRow("huge speed clamps")
            << w << ScreenPoint{99, 301} << 1 << 1 << 1e12 << 32767 << -32768 << true;
    }
    void windowBounds() {
        QFETCH(ScreenRect, frame);
        QFETCH(ScreenPoint, pos);
        QFETCH(int, stepX);
        QFETCH(int, stepY);
        QFETCH(double, speed);
        QFETCH(int, expectX);
        QFETCH(int, expectY);
        QFETCH(bool, bounce);
        Rig rig;
        rig.window.frame = frame;
        rig.cursor.pos = pos;
        rig.s.StepX = static_cast<std::int16_t>(stepX);
        rig.s.StepY = static_cast<std::int16_t>(stepY);
        rig.s.MouseSpeed = speed;
        rig.moveTick();
        QCOMPARE(int(rig.s.StepX), expectX);
        QCOMPARE(int(rig.s.StepY), expectY);
        QCOMPARE(rig.bounced(), bounce);
        QCOMPARE(rig.cursor.moves.size(), std::size_t{1});
        QCOMPARE(rig.cursor.reads, 1); // the window bounds need no second read
    }

    // Window minimized or maximized: the position after the move is tested
    // against the 1280 x 1024 screen with a 7-pixel margin.
    void screenBounds_data() {
        // A pointer outside the usable screen turns when x' <= 6 or x' >= width - 7, where x' is
        // its place after the move; y' follows the same rule with the height.
        QTest::addColumn<WindowShowState>("state");
        QTest::addColumn<ScreenPoint>("pos");
        QTest::addColumn<int>("stepX");
        QTest::addColumn<int>("stepY");
        QTest::addColumn<int>("screenWidth");
        QTest::addColumn<int>("expectX");
        QTest::addColumn<int>("expectY");
        QTest::addColumn<bool>("bounce");
        const auto min = WindowShowState::Minimized;
        // (600, 600) lies outside the window's frame, so a turn here would mean the frame was used
        // although the window is minimized.
        QTest::newRow("outside the window, inside the screen")
            << min << ScreenPoint{600, 600} << 1 << 1 << 1280 << 1 << 1 << false;
        // 1272 + 1 = 1273 = 1280 - 7, the first x that turns; the next row lands on 1272 and goes
        // on.
        QTest::newRow("x' = width - 7 turns")
            << min << ScreenPoint{1272, 500} << 1 << 1 << 1280 << -3 << 1 << true;
        QTest::newRow("x' = width - 8 does not")
            << min << ScreenPoint{1271, 500} << 1 << 1 << 1280 << 1 << 1 << false;
        QTest::newRow("x' = 6 turns")
            << min << ScreenPoint{7, 500} << -1 << 1 << 1280 << 3 << 1 << true;
        QTest::newRow("x' = 7 does not")
            << min << ScreenPoint{8, 500} << -1 << 1 << 1280 << -1 << 1 << false;
        // The same limit on the y axis: 1016 + 1 = 1017 = 1024 - 7.
        QTest::newRow("y' = height - 7 turns")
            << min << ScreenPoint{500, 1016} << 1 << 1 << 1280 << 1 << -3 << true;
        QTest::newRow("y' = height - 8 does not")
            << min << ScreenPoint{500, 1015} << 1 << 1 << 1280 << 1 << 1 << false;
        QTest::newRow("y' = 6 turns")
            << min << ScreenPoint{500, 7} << 1 << -1 << 1280 << 1 << 3 << true;
        // Tested after the move: back inside already, so no turn.
        QTest::newRow("after the move, not before")
            << min << ScreenPoint{1275, 500} << -3 << 1 << 1280 << -3 << 1 << false;
        // The step lands on (1273, 1017), the first turning value on both axes at once.
        QTest::newRow("maximized uses the screen")
            << WindowShowState::Maximized << ScreenPoint{1272, 1016} << 1 << 1 << 1280 << -3 << -3
            << true;
        // A screen narrower than both margins trips both; the later wins.
        QTest::newRow("x: right test overrides left")
            << min << ScreenPoint{4, 500} << 1 << 1 << 10 << -3 << 1 << true;
    }
    void screenBounds() {
        QFETCH(WindowShowState, state);
        QFETCH(ScreenPoint, pos);
        QFETCH(int, stepX);
        QFETCH(int, stepY);
        QFETCH(int, screenWidth);
        QFETCH(int, expectX);
        QFETCH(int, expectY);
        QFETCH(bool, bounce);
        Rig rig;
        rig.window.showState = state;
        rig.cursor.pos = pos;
        rig.s.ScreenWidth = screenWidth;
        rig.s.StepX = static_cast<std::int16_t>(stepX);
        rig.s.StepY = static_cast<std::int16_t>(stepY);
        rig.moveTick();
        QCOMPARE(int(rig.s.StepX), expectX);
        QCOMPARE(int(rig.s.StepY), expectY);
        QCOMPARE(rig.bounced(), bounce);
        // One read gives the start of the move and a second finds where the pointer landed, since
        // these bounds judge the position after the move.
        QCOMPARE(rig.cursor.reads, 2);
    }

    // Failed platform calls leave their values as they were: the points start
    // at 0, a failed second read keeps the position from before the move.
    void failedReads_data() {
        // failReadsFrom is the number of reads that still work: 0 fails both, 1 fails only the
        // read after the move, -1 fails none.
        QTest::addColumn<WindowShowState>("state");
        QTest::addColumn<int>("failReadsFrom");
        QTest::addColumn<bool>("rectFails");
        QTest::addColumn<ScreenPoint>("expectMove");
        QTest::addColumn<int>("expectX");
        QTest::addColumn<int>("expectY");
        QTest::addColumn<bool>("bounce");
        // Cursor at (1273, 500) with step (-3, 1); the window at (100,100)-(400,300).
        const auto min = WindowShowState::Minimized;
        const auto normal = WindowShowState::Normal;
        // The point stays (0, 0), so the move goes to (0 - 3, 0 + 1). (0, 0) is left of and above
        // the window, hence a turn to 3 on both axes.
        QTest::newRow("all reads fail, window bounds")
            << normal << 0 << false << ScreenPoint{-3, 1} << 3 << 3 << true;
        QTest::newRow("all reads fail, screen bounds")
            << min << 0 << false << ScreenPoint{-3, 1} << 3 << 3 << true;
        // The old x of 1273 is what gets tested, and it equals 1280 - 7, so this is a bounce even
        // though the pointer really went to 1270. The step was -3 already and looks unchanged;
        // only the bounce flag tells.
        QTest::newRow("second read fails")
            << min << 1 << false << ScreenPoint{1270, 501} << -3 << 1 << true;
        QTest::newRow("second read works")
            << min << -1 << false << ScreenPoint{1270, 501} << -3 << 1 << false;
        // The frame stays all zero, so (1273, 500) is right of and below it and both steps turn to
        // -3.
        QTest::newRow("frame unreadable: empty frame")
            << normal << -1 << true << ScreenPoint{1270, 501} << -3 << -3 << true;
    }
    void failedReads() {
        QFETCH(WindowShowState, state);
        QFETCH(int, failReadsFrom);
        QFETCH(bool, rectFails);
        QFETCH(ScreenPoint, expectMove);
        QFETCH(int, expectX);
        QFETCH(int, expectY);
        QFETCH(bool, bounce);
        Rig rig;
        rig.window.showState = state;
        rig.window.rectFails = rectFails;
        rig.cursor.pos = {1273, 500};
        rig.cursor.failReadsFrom = failReadsFrom;
        rig.s.StepX = -3;
        rig.moveTick();
        QCOMPARE(rig.cursor.moves.size(), std::size_t{1});
        QCOMPARE(rig.cursor.moves[0].x, expectMove.x);
        QCOMPARE(rig.cursor.moves[0].y, expectMove.y);
        QCOMPARE(int(rig.s.StepX), expectX);
        QCOMPARE(int(rig.s.StepY), expectY);
        QCOMPARE(rig.bounced(), bounce);
    }

    // x + StepX is worked out in 32 bits and kept inside the int range.
    void coordinateClamps() {
        Rig rig;
        rig.window.showState = WindowShowState::Maximized;
        rig.s.ScreenWidth = rig.s.ScreenHeight = std::numeric_limits<std::int32_t>::max();
        // One short of each end of the int range, so either step would overflow a plain int
        // addition.
        rig.cursor.pos = {std::numeric_limits<int>::max() - 1, std::numeric_limits<int>::min() + 1};
        rig.s.StepX = 32767;
        rig.s.StepY = -32768;
        rig.moveTick();
        QCOMPARE(rig.cursor.moves[0].x, std::numeric_limits<int>::max());
        QCOMPARE(rig.cursor.moves[0].y, std::numeric_limits<int>::min());
    }

    // A work period freezes the mover whole: no counting, no draws, no moves, and a pending
    // restart stays pending until the period ends.
    void workPhaseHoldsEverything() {
        Rig rig;
        rig.s.WorkPhase = true;
        rig.s.MoverRestartPending = true;
        rig.s.MoverTicks = 5;
        for (int i = 0; i < 20; ++i)
            rig.tick();
        QVERIFY(rig.s.MoverRestartPending);
        QCOMPARE(rig.s.MoverTicks, 5);
        QVERIFY(rig.timer.calls.empty());
        QVERIFY(rig.cursor.moves.empty());
        QCOMPARE(rig.random.draws, 0);

        // The first tick after the work period restarts the timer.
        rig.s.WorkPhase = false;
        // The restart does not use up the tick. The count of 5 is already past the wait of 1.5, so
        // this tick moves the cursor as well.
        rig.tick();
        QVERIFY(!rig.s.MoverRestartPending);
        QCOMPARE(rig.timer.calls, kRestart);
        QCOMPARE(rig.cursor.moves.size(), std::size_t{1}); // 5 ticks waited already
    }

    void pendingRestart_data() {
        QTest::addColumn<int>("moverTicks");
        QTest::addColumn<int>("moves");
        QTest::addColumn<int>("ticksAfter");
        // The wait is 1 and the count 0, so the tick restarts the timer and still counts, which
        // leaves 1.
        QTest::newRow("wait goes on") << 0 << 0 << 1;
        QTest::newRow("wait over: restart and move") << 1 << 1 << 0;
    }
    void pendingRestart() {
        QFETCH(int, moverTicks);
        QFETCH(int, moves);
        QFETCH(int, ticksAfter);
        Rig rig;
        rig.s.ExtraDelay = 0;
        rig.s.MoverRestartPending = true;
        rig.s.MoverTicks = moverTicks;
        // Any value other than 100 will do; it shows that the restart sets the interval and does
        // not just start the timer again.
        rig.timer.interval = 10;
        rig.tick();
        QVERIFY(!rig.s.MoverRestartPending);
        QCOMPARE(rig.timer.calls, kRestart);
        QCOMPARE(rig.timer.interval, 100);
        QVERIFY(rig.timer.active);
        QCOMPARE(int(rig.cursor.moves.size()), moves);
        QCOMPARE(rig.s.MoverTicks, ticksAfter);

        // The flag was cleared by the first tick, so a second one must leave the timer alone.
        rig.timer.calls.clear();
        rig.tick();
        QVERIFY(rig.timer.calls.empty()); // once only
    }

    // With RANDOMIZE 0 the real generator's draws change nothing: straight
    // stretches of +-rounded(speed) that turn only at the window's bounds,
    // every DelayTicks + 1 ticks.
    void straightLines_data() {
        QTest::addColumn<double>("speed");
        QTest::addColumn<int>("delayTicks");
        QTest::newRow("speed 3, every 2nd tick") << 3.0 << 1;
        // 4.5 rounds to the even 4, so the stretches after the first bounce run at 4 pixels a
        // move.
        QTest::newRow("speed 4.5, every 4th tick") << 4.5 << 3;
        QTest::newRow("speed 0 stops each axis at its first bounce") << 0.0 << 1;
    }
    void straightLines() {
        QFETCH(double, speed);
        QFETCH(int, delayTicks);
        Rig rig;
        ProgramRandom random;
        // A bounce sets this to 0, so starting from 0 keeps the spacing of the moves the same
        // before and after the first turn.
        rig.s.ExtraDelay = 0;
        rig.s.MouseSpeed = speed;
        rig.s.DelayTicks = delayTicks;
        // Near the right edge, so the first turn comes early: at steps of 1 the cursor passes x
        // 400 after 11 moves.
        rig.cursor.pos = {390, 150};
        const int step = roundToInt16(speed);
        const ScreenRect w = rig.window.frame;
        std::vector<int> moveTicks;
        ScreenPoint prev = rig.cursor.pos;
        // The step the rig starts with, so the first move does not count as a change of direction.
        int dxPrev = 1, dyPrev = 1;
        for (int t = 1; t <= 4000; ++t) {
            const auto before = rig.cursor.moves.size();
            rig.tick(random);
            QCOMPARE(rig.s.ExtraDelay, 0.0);
            // A tick that only counted; positions are compared from move to move.
            if (rig.cursor.moves.size() == before)
                continue;
            moveTicks.push_back(t);
            const ScreenPoint now = rig.cursor.moves.back();
            const int dx = now.x - prev.x, dy = now.y - prev.y;
            // The step changes only after the previous position lay outside.
            const bool outX = prev.x < std::max(10, w.left) || prev.x > w.right;
            // The limit is the stricter of the fixed 10 and the frame's top, here 100.
            const bool outY = prev.y < std::max(10, w.top) || prev.y > w.bottom;
            // The position before a move is what gets tested, so the new step shows one move late.
            // At step 1 the cursor reads 401, still goes to 402 and only then turns; by that time
            // the previous position is outside too.
            if (dx != dxPrev) {
                QVERIFY2(outX, qPrintable(QString("x turned inside at tick %1").arg(t)));
                // After a turn the size of the step is the rounded speed, never the starting 1
                // unless the two agree.
                QCOMPARE(std::abs(dx), step);
            }
            if (dy != dyPrev) {
                QVERIFY2(outY, qPrintable(QString("y turned inside at tick %1").arg(t)));
                QCOMPARE(std::abs(dy), step);
            }
            // Never more than two steps past an edge.
            QVERIFY(now.x >= w.left - 2 * std::max(step, 1) &&
                    now.x <= w.right + 2 * std::max(step, 1));
            // The first step past an edge is not yet noticed and the second is taken on the tick
            // that turns, hence two. The floor of 1 covers speed 0, where the starting step of 1
            // still carries the cursor over.
            QVERIFY(now.y >= w.top - 2 * std::max(step, 1) &&
                    now.y <= w.bottom + 2 * std::max(step, 1));
            prev = now;
            dxPrev = dx;
            dyPrev = dy;
        }
        // Without enough moves the checks inside the loop would pass without having tested much.
        QVERIFY(moveTicks.size() > 100);
        // With a delay of 3 the moves must fall on ticks 4, 8, 12 and so on, with no slip at the
        // turns.
        for (std::size_t i = 0; i < moveTicks.size(); ++i)
            QCOMPARE(moveTicks[i], int(i + 1) * (delayTicks + 1));
        // Each axis meets an edge once and takes the step 0 there, so in the end both stand still.
        if (speed == 0) {
            QCOMPARE(rig.s.StepX, std::int16_t{0});
            QCOMPARE(rig.s.StepY, std::int16_t{0});
        }
    }

    void mouseMove_data() {
        QTest::addColumn<bool>("active");
        QTest::newRow("running: wait starts again") << true;
        QTest::newRow("idle: nothing") << false;
    }
    // A mouse move over the form while the mover runs restarts the timer at once, clears the count
    // and also leaves a restart pending. With the timer idle, state and timer both stay as they
    // were.
    void mouseMove() {
        QFETCH(bool, active);
        Rig rig;
        rig.timer.active = active;
        // Differs from 100 so that the interval shows whether a restart took place.
        rig.timer.interval = 10;
        rig.s.MoverTicks = 7;
        Form_MouseMove(rig.s, rig.timer);
        QCOMPARE(rig.s.MoverRestartPending, active);
        QCOMPARE(rig.s.MoverTicks, active ? 0 : 7);
        QCOMPARE(rig.timer.calls, active ? kRestart : std::vector<Call>{});
        QCOMPARE(rig.timer.interval, active ? 100 : 10);
        QCOMPARE(rig.timer.active, active);
    }

    // The ticks said to be quiet only count (or, in a work period, do
    // nothing); the first tick after them acts. The timer sleeps through the
    // quiet ones on the strength of this.
    void quietTicks_data() {
        QTest::addColumn<int>("delayTicks");
        QTest::addColumn<double>("extraDelay");
        QTest::addColumn<int>("moverTicks");
        QTest::addColumn<bool>("workPhase");
        QTest::addColumn<bool>("restartPending");
        QTest::addColumn<int>("quiet");
        constexpr int kMax = std::numeric_limits<std::int32_t>::max();
        QTest::newRow("defaults, right after a move") << 1 << 0.0 << 0 << false << false << 1;
        QTest::newRow("wait over: the next tick moves") << 1 << 0.0 << 1 << false << false << 0;
        // The wait is 1.1, so the count has to reach 2 before a tick moves: two quiet ticks.
        QTest::newRow("fraction adds a tick") << 1 << 0.1 << 0 << false << false << 2;
        QTest::newRow("negative extra") << 5 << -2.0 << 0 << false << false << 3;
        QTest::newRow("long delay, capped") << 600 << 0.0 << 0 << false << false << 20;
        // 600 - 590 leaves 10 ticks to count, under the cap of 20, so the exact number comes back.
        QTest::newRow("long delay, nearly over") << 600 << 0.0 << 590 << false << false << 10;
        // A tick that restarts the timer is not quiet, however long the wait that follows it.
        QTest::newRow("pending restart acts at once") << 50 << 0.0 << 0 << false << true << 0;
        // The work period goes before the pending restart and the finished wait, so the answer is
        // the full limit.
        QTest::newRow("work period: nothing happens") << 1 << 0.0 << 5 << true << true << 20;
        // The wait is one more than the largest count. The count stops there and never reaches it,
        // so every tick stays quiet.
        QTest::newRow("count saturated below the wait")
            << kMax << 1.0 << kMax << false << false << 20;
    }
    void quietTicks() {
        QFETCH(int, quiet);
        constexpr int kLimit = 20;
        Rig rig;
        setWaitFromRow(rig);
        // Kept from before the ticks, as the loop below changes the state they are compared with.
        const std::int32_t moverTicks = rig.s.MoverTicks;
        const bool workPhase = rig.s.WorkPhase;
        const bool restartPending = rig.s.MoverRestartPending;
        QCOMPARE(quietMoverTicks(rig.s, kLimit), quiet);

        const double extraBefore = rig.s.ExtraDelay;
        std::int32_t expectedTicks = moverTicks;
        // Builds the expected count by hand: one more for each tick, none in a work period, and no
        // step past the largest int.
        for (int i = 0; i < quiet; ++i) {
            rig.tick();
            if (!workPhase && expectedTicks < std::numeric_limits<std::int32_t>::max())
                ++expectedTicks;
        }
        // The fake counts a read even when it fails, so 0 means that the pointer was not asked for
        // at all.
        QCOMPARE(rig.cursor.reads, 0);
        QCOMPARE(rig.random.draws, 0);
        QVERIFY(rig.timer.calls.empty());
        QCOMPARE(rig.s.MoverTicks, expectedTicks);
        QCOMPARE(rig.s.ExtraDelay, extraBefore);
        QCOMPARE(rig.s.MoverRestartPending, restartPending);
        // A result equal to the limit says only that at least that many ticks are quiet, so
        // nothing is claimed about the next one.
        if (quiet < kLimit) { // the next one acts: it moves or restarts the timer
            rig.tick();
            QVERIFY(rig.cursor.moves.size() == 1 || !rig.timer.calls.empty());
        }
    }

    // Over a spread of states, every tick the count calls quiet reads no
    // pointer, draws nothing, leaves the timer alone and changes nothing but
    // the wait count, and the tick after them moves or restarts the timer. A
    // count that drifted from the tick's own rule would let the timer sleep
    // through a move.
    void quietCountAgreesWithTheTick() {
        constexpr int kLimit = 20;
        constexpr int kMax = std::numeric_limits<std::int32_t>::max();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Counts the states whose next tick was checked, so that the test cannot pass on capped
        // answers alone.
        int acting = 0;
        for (bool workPhase : {false, true})
            for (bool restartPending : {false, true})
                for (int delayTicks : {0, 1, 2, 5, 37, 600, kMax})
                    for (double extraDelay : {-3.5, -0.5, 0.0, 0.1, 2.5, 1e10, nan})
                        for (int moverTicks : {0, 1, 3, 36, 599, kMax - 1, kMax}) {
                            // Names the state in a failure message. It has to be a named variable,
                            // since QVERIFY2 takes a plain character pointer into it.
                            const QByteArray where =
                                QStringLiteral("work %1, restart %2, delay %3%4, at %5")
                                    .arg(workPhase)
                                    .arg(restartPending)
                                    .arg(delayTicks)
                                    .arg(extraDelay)
                                    .arg(moverTicks)
                                    .toUtf8();
                            // A fresh rig for each of the 2 * 2 * 7 * 7 * 7 = 1372 states, so
                            // counters and recorded calls start empty.
                            Rig rig;
                            rig.s.WorkPhase = workPhase;
                            rig.s.MoverRestartPending = restartPending;
                            rig.s.DelayTicks = delayTicks;
                            // The spread includes 1e10, a wait no 32-bit count can reach, and NaN,
                            // where the forecast and the tick must agree on how a comparison with
                            // it turns out.
                            rig.s.ExtraDelay = extraDelay;
                            rig.s.MoverTicks = moverTicks;
                            const int quiet = quietMoverTicks(rig.s, kLimit);
                            for (int i = 0; i < quiet; ++i)
                                rig.tick();
                            QVERIFY2(rig.cursor.reads == 0 && rig.random.draws == 0 &&
                                         rig.timer.calls.empty(),
                                     where);
                            // The steps and PageSeconds still hold the rig's starting values; a
                            // bounce would have set PageSeconds to 10.
                            QVERIFY2(rig.s.MoverRestartPending == restartPending &&
                                         rig.s.StepX == 1 && rig.s.StepY == 1 &&
                                         rig.s.PageSeconds == 4,
                                     where);
                            // The answer was capped, so the tick after these may well be quiet
                            // too.
                            if (quiet == kLimit)
                                continue;
                            rig.tick();
                            QVERIFY2(rig.cursor.moves.size() == 1 || !rig.timer.calls.empty(),
                                     where);
                            ++acting;
                        }
        QVERIFY(acting > 0); // the spread holds states of both kinds
    }

    // The ticks the mover's timer may sleep through: the quiet ones and,
    // first of them, a pending restart's tick that only counts. Each reads no
    // pointer and draws nothing; the restart's tick restarts the timer (which
    // the timer then does as of that tick's own time) and nothing else; the
    // tick after them moves. A count that took in a restart's tick that moves
    // would let the timer sleep through a move.
    void sleepableTicks_data() {
        QTest::addColumn<int>("delayTicks");
        QTest::addColumn<double>("extraDelay");
        QTest::addColumn<int>("moverTicks");
        QTest::addColumn<bool>("workPhase");
        QTest::addColumn<bool>("restartPending");
        QTest::addColumn<int>("sleepable");
        // The wait is 1: the first tick restarts the timer and counts to 1, the second moves, so
        // one tick can be slept through.
        QTest::newRow("restart, then the wait") << 1 << 0.0 << 0 << false << true << 1;
        // The wait is 3.5 and needs a count of 4; the restart's tick is the first of those four
        // and adds none of its own.
        QTest::newRow("restart, a fraction adds a tick") << 3 << 0.5 << 0 << false << true << 4;
        QTest::newRow("restart, long wait, capped") << 50 << 0.0 << 0 << false << true << 20;
        // The count has reached the wait already, so the restart's tick would also move the cursor
        // and must not be slept through.
        QTest::newRow("restart and move: it acts") << 1 << 0.0 << 1 << false << true << 0;
        QTest::newRow("restart held by a work period") << 1 << 0.0 << 5 << true << true << 20;
        QTest::newRow("no restart: the quiet ticks") << 5 << -2.0 << 0 << false << false << 3;
    }
    void sleepableTicks() {
        QFETCH(int, sleepable);
        constexpr int kLimit = 20;
        Rig rig;
        setWaitFromRow(rig);
        const std::int32_t moverTicks = rig.s.MoverTicks;
        const double extraDelay = rig.s.ExtraDelay;
        const bool workPhase = rig.s.WorkPhase;
        const bool restartPending = rig.s.MoverRestartPending;
        QCOMPARE(sleepableMoverTicks(rig.s, kLimit), sleepable);

        for (int i = 0; i < sleepable; ++i)
            rig.tick();
        // The restart falls on the first of these ticks, so it has happened only if there was one
        // and no work period held it back.
        const bool restarted = restartPending && !workPhase && sleepable > 0;
        // Compares the whole list, so a restart repeated on a later tick would fail as well.
        QCOMPARE(rig.timer.calls, restarted ? kRestart : std::vector<Call>{});
        QCOMPARE(rig.s.MoverRestartPending, restartPending && !restarted);
        QCOMPARE(rig.cursor.reads, 0);
        QCOMPARE(rig.random.draws, 0);
        QCOMPARE(rig.s.ExtraDelay, extraDelay);
        // The restart's tick counts like the others, so the count grows by exactly the number of
        // ticks slept through.
        QCOMPARE(rig.s.MoverTicks, workPhase ? moverTicks : moverTicks + sleepable);
        // Stricter than for the quiet ticks: here a restart alone does not do, and the next tick
        // has to move the cursor.
        if (sleepable < kLimit) {
            rig.tick();
            QCOMPARE(rig.cursor.moves.size(), std::size_t{1});
        }
    }

    void tickAllocatesNothing() {
        Rig rig;
        ProgramRandom random;
        // Full drift, so the draws really change the delay and the steps while allocations are
        // counted.
        rig.s.RandomizeLevel = 1000;
        // Brings the restart into the measured stretch; the first tick carries it out.
        rig.s.MoverRestartPending = true;
        // Both kinds of bounds, waiting and moving ticks.
        g_allocations = 0;
        // Set only after the rig is built, because the fakes reserve their storage then. The 2000
        // ticks stay far below the 100000 moves and timer calls reserved.
        g_countAllocations = true;
        for (int i = 0; i < 2000; ++i) {
            rig.window.showState = i < 1000 ? WindowShowState::Normal : WindowShowState::Minimized;
            rig.tick(random);
        }
        // Cleared before the checks, whose own allocations would otherwise be counted against the
        // ticks.
        g_countAllocations = false;
        // Shows that moving ticks were among those measured; a mover that only waited would prove
        // little.
        QVERIFY(rig.cursor.moves.size() > 100);
        QCOMPARE(g_allocations.load(), 0L);
    }
};

// Runs the tests under a core application without a GUI, so no display is needed. The moc output
// is included after it because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestMotion)
#include "test_motion.moc"
