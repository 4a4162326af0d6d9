#include "motion/CoalescingTickTimer.h"

#include <QtTest>
#include <cstdint>
#include <vector>

namespace {

constexpr std::int64_t kMs = 1'000'000;

// A ticking thing shaped like the mover: a tick counts until the count
// reaches the wait, then acts and starts counting again; while held it does
// nothing at all. The times of its acts are what a user would see.
struct Counter {
    int wait = 1;
    int count = 0;
    bool held = false;
    std::vector<std::int64_t> acts;
    std::int64_t* clock = nullptr;

    void tick() {
        if (held)
            return;
        if (wait > count) {
            ++count;
            return;
        }
        count = 0;
        acts.push_back(*clock);
    }
    int quiet(int limit) const { return held ? limit : std::clamp(wait - count, 0, limit); }
};

// The timer over a hand-run clock. `runUntil` lets the clock reach each
// wake-up in turn (a little late, as real ones are) and wakes the timer.
struct Rig {
    std::int64_t now = 0;
    Counter counter;
    CoalescingTickTimer timer{[this] { counter.tick(); },
                              [this](int limit) { return counter.quiet(limit); },
                              [this] { return now; }};
    std::int64_t lateness = 300'000; // 0.3 ms

    Rig() {
        counter.clock = &now;
        timer.setInterval(100);
    }
    void runUntil(std::int64_t end) {
        while (timer.nextWakeAt() >= 0 && timer.nextWakeAt() + lateness <= end) {
            now = timer.nextWakeAt() + lateness;
            timer.wake();
        }
        now = end;
    }
    // Which 100-ms tick of the run each act fell on.
    std::vector<std::int64_t> actTicks(std::int64_t start = 0) const {
        std::vector<std::int64_t> ticks;
        for (std::int64_t t : counter.acts)
            ticks.push_back((t - start) / (100 * kMs));
        return ticks;
    }
};

} // namespace

class TestCoalescingTickTimer : public QObject {
    Q_OBJECT
private slots:
    // The acts fall on the ticks a plain 100-ms timer would give them, with
    // one wake-up per act (more only where the quiet stretch is longer than
    // the timer sleeps at once).
    void sameTicksFewerWakeUps_data() {
        QTest::addColumn<int>("wait");
        QTest::addColumn<long>("wakeUpsPerAct");
        QTest::newRow("acts on every tick") << 0 << 1L;
        QTest::newRow("every 2nd tick") << 1 << 1L;
        QTest::newRow("every 6th tick") << 5 << 1L;
        QTest::newRow("every 11th tick: just fits") << 10 << 1L;
        QTest::newRow("every 26th tick: three sleeps") << 25 << 3L;
    }
    void sameTicksFewerWakeUps() {
        QFETCH(int, wait);
        QFETCH(long, wakeUpsPerAct);
        Rig rig;
        rig.counter.wait = wait;
        rig.counter.count = wait; // the first tick acts
        std::vector<std::int64_t> expected;
        for (std::int64_t tick = 1; tick < 100; tick += wait + 1)
            expected.push_back(tick);
        rig.timer.start();
        rig.runUntil(expected.back() * 100 * kMs + rig.lateness);

        QCOMPARE(rig.actTicks(), expected);
        // The first act is the first tick; each later one takes its sleeps.
        QCOMPARE(rig.timer.wakeUps(), 1 + long(expected.size() - 1) * wakeUpsPerAct);
    }

    // A change between ticks first lets the ticks that have come run under
    // the state they saw; then the timer wakes for the new first act.
    void changeSettlesFirst() {
        Rig rig;
        rig.counter.wait = 5;
        rig.timer.start();
        rig.runUntil(250 * kMs); // ticks 1 and 2 have come, unseen
        QCOMPARE(rig.counter.count, 0);
        {
            CoalescingTickTimer::Change change(rig.timer);
            QCOMPARE(rig.counter.count, 2);
            rig.counter.held = true; // from now on the ticks do nothing
        }
        rig.runUntil(1050 * kMs);
        {
            CoalescingTickTimer::Change change(rig.timer);
            rig.counter.held = false;
            rig.counter.wait = 3; // counted 2, so: 3 on tick 11, act on tick 12
        }
        rig.runUntil(1500 * kMs);
        QCOMPARE(rig.actTicks(), (std::vector<std::int64_t>{12}));
    }

    // A change that brings the act nearer is seen on the next tick.
    void shorterWaitActsOnNextTick() {
        Rig rig;
        rig.counter.wait = 50;
        rig.timer.start();
        rig.runUntil(420 * kMs);
        {
            CoalescingTickTimer::Change change(rig.timer);
            rig.counter.wait = 1; // 4 counted already
        }
        rig.runUntil(1000 * kMs);
        QCOMPARE(rig.actTicks().front(), 5);
    }

    // A tick that restarts the timer starts the periods again from itself.
    void restartFromTick() {
        std::int64_t now = 0;
        int ticks = 0;
        std::vector<std::int64_t> times;
        CoalescingTickTimer* self = nullptr;
        CoalescingTickTimer timer(
            [&] {
                ++ticks;
                times.push_back(now);
                if (ticks == 2)
                    self->start(); // at 200.3 ms
            },
            [](int) { return 0; }, [&] { return now; });
        self = &timer;
        timer.setInterval(100);
        timer.start();
        for (int i = 0; i < 4; ++i) {
            now = timer.nextWakeAt() + 300'000;
            timer.wake();
        }
        QCOMPARE(times,
                 (std::vector<std::int64_t>{100'300'000, 200'300'000, 300'600'000, 400'600'000}));
    }

    // A wake-up far too late runs the ticks slept through and the one that
    // acts, once; the periods then start again from the late time.
    void lateWakeUpRunsOnce() {
        Rig rig;
        rig.counter.wait = 3;
        rig.timer.start();
        rig.now = 5000 * kMs; // e.g. the machine slept
        rig.timer.wake();
        QCOMPARE(rig.counter.acts, (std::vector<std::int64_t>{5000 * kMs}));
        QCOMPARE(rig.timer.nextWakeAt(), 5000 * kMs + 400 * kMs);
    }

    void stopEndsTicks() {
        Rig rig;
        rig.counter.wait = 0;
        rig.timer.start();
        rig.runUntil(350 * kMs);
        {
            CoalescingTickTimer::Change change(rig.timer);
            rig.timer.stop();
        }
        QCOMPARE(rig.timer.nextWakeAt(), -1);
        rig.now = 2000 * kMs;
        rig.timer.settle();
        QCOMPARE(rig.counter.acts.size(), std::size_t(3));
        QVERIFY(!rig.timer.isActive());
        QCOMPARE(rig.timer.interval(), 100);
    }

    // On the real clock and event loop: the quiet ticks run without waking
    // the program.
    void realEventLoop() {
        Counter counter;
        std::int64_t unused = 0;
        counter.clock = &unused;
        counter.wait = 3;
        int ticks = 0;
        CoalescingTickTimer timer([&] { ++ticks, counter.tick(); },
                                  [&](int limit) { return counter.quiet(limit); });
        timer.setInterval(20);
        timer.start();
        QTRY_VERIFY_WITH_TIMEOUT(counter.acts.size() >= 4, 5000);
        timer.stop();
        QVERIFY(ticks >= 4 * 4 - 1);
        QCOMPARE(timer.wakeUps(), long(counter.acts.size()));
    }
};

QTEST_GUILESS_MAIN(TestCoalescingTickTimer)
#include "test_coalescing_tick_timer.moc"
