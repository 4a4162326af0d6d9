#include "common/ticks/CoalescingTickTimer.h"

#include <QtTest>
#include <algorithm>
#include <chrono>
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

// Two ticking things that read what each other writes, shaped like the
// mover and the schedule: `fast` counts to its wait and acts, which starts
// `slow`'s count again; `slow` counts to its length and acts, which holds or
// frees `fast`. Each act is logged with the number of its timer's tick, so a
// tick lost, run twice or run in the wrong order against the other timer's
// ticks changes the log.
struct Pair {
    struct Ticker {
        const char* name;
        int wait = 0;
        int count = 0;
        long ticks = 0;
        bool held = false;
    };
    Ticker fast{"fast", 3};
    Ticker slow{"slow", 4};
    QStringList log;

    void tickFast() {
        ++fast.ticks;
        if (fast.held)
            return;
        if (fast.wait > fast.count) {
            ++fast.count;
            return;
        }
        fast.count = 0;
        slow.count = 0;
        log << QStringLiteral("fast %1").arg(fast.ticks);
    }
    void tickSlow() {
        ++slow.ticks;
        if (slow.wait > slow.count) {
            ++slow.count;
            return;
        }
        slow.count = 0;
        fast.held = !fast.held;
        log << QStringLiteral("slow %1").arg(slow.ticks);
    }
    int quietFast(int limit) const {
        return fast.held ? limit : std::clamp(fast.wait - fast.count, 0, limit);
    }
    int quietSlow(int limit) const { return std::clamp(slow.wait - slow.count, 0, limit); }
    // A change between ticks, as a user's edit would make it.
    void change(int fastWait, int slowWait) {
        fast.wait = fastWait;
        slow.wait = slowWait;
        log << QStringLiteral("change");
    }
};

// The pair on two plain timers, every tick on time, the earlier first and
// the fast one first at a tie: the slow one ticks every 1000 ms from time 0,
// the fast one every 100 ms from `offset`.
void runPlain(Pair& p, std::int64_t offset, std::int64_t from, std::int64_t to) {
    const std::int64_t fastPeriod = 100 * kMs, slowPeriod = 1000 * kMs;
    std::int64_t fast = offset + fastPeriod, slow = slowPeriod;
    while (fast <= from)
        fast += fastPeriod;
    while (slow <= from)
        slow += slowPeriod;
    while (std::min(fast, slow) <= to) {
        if (fast <= slow) {
            p.tickFast();
            fast += fastPeriod;
        } else {
            p.tickSlow();
            slow += slowPeriod;
        }
    }
}

// The pair on two joined coalescing timers over a hand-run clock; each
// wake-up comes `lateness` after its time.
struct GroupRig {
    std::int64_t now = 0;
    std::int64_t lateness = 0;
    Pair pair;
    CoalescingTickTimer fast{[this] { pair.tickFast(); },
                             [this](int limit) { return pair.quietFast(limit); },
                             [this] { return now; }};
    CoalescingTickTimer slow{[this] { pair.tickSlow(); },
                             [this](int limit) { return pair.quietSlow(limit); },
                             [this] { return now; }};
    long wakeUps() const { return fast.wakeUps() + slow.wakeUps(); }

    // The slow timer starts at time 0, the fast one at `offset`.
    explicit GroupRig(std::int64_t offset) {
        fast.join(slow);
        fast.setInterval(100);
        slow.setInterval(1000);
        slow.start();
        now = offset;
        fast.start();
    }
    void runUntil(std::int64_t end) {
        for (;;) {
            CoalescingTickTimer* next = &fast;
            if (slow.nextWakeAt() >= 0 &&
                (fast.nextWakeAt() < 0 || slow.nextWakeAt() < fast.nextWakeAt()))
                next = &slow;
            if (next->nextWakeAt() < 0 || next->nextWakeAt() + lateness > end)
                break;
            now = next->nextWakeAt() + lateness;
            next->wake();
        }
        now = end;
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

    // A counter that restarts its own timer at its next tick, as the mover
    // does after the pointer crossed the window, and counts that tick as one
    // it may sleep through. The restart comes from outside at 250 ms; the
    // tick at 350 ms restarts the timer again, and the count (wait 3) goes
    // on to its act at 650 ms, as on a plain timer restarted on time.
    void restartFromSleptTick_data() {
        QTest::addColumn<qint64>("wakeMs"); // when the clock reaches the wake-up; 0: on time
        QTest::addColumn<QList<qint64>>("actsUs");
        QTest::addColumn<qint64>("nextWakeMs");
        QTest::addColumn<long>("wakeUps");
        QTest::newRow("on time") << qint64(0) << QList<qint64>{650'300, 1050'300} << qint64(1450)
                                 << 2L;
        // The ticks slept through still run in order; the late one acts once
        // and the periods start again from it, as without the restart.
        QTest::newRow("after the machine slept")
            << qint64(5000) << QList<qint64>{5000'000} << qint64(5400) << 1L;
    }
    void restartFromSleptTick() {
        QFETCH(qint64, wakeMs);
        QFETCH(QList<qint64>, actsUs);
        QFETCH(qint64, nextWakeMs);
        QFETCH(long, wakeUps);
        Rig rig;
        bool restartPending = false;
        CoalescingTickTimer timer(
            [&] {
                if (restartPending) {
                    restartPending = false;
                    timer.stop();
                    timer.setInterval(100);
                    timer.start();
                }
                rig.counter.tick();
            },
            [&](int limit) { return rig.counter.quiet(limit); }, [&] { return rig.now; });
        timer.setInterval(100);
        rig.counter.wait = 3;
        timer.start();
        rig.now = 250 * kMs;
        {
            CoalescingTickTimer::Change change(timer);
            restartPending = true;
            rig.counter.count = 0;
            timer.start();
        }
        QCOMPARE(timer.nextWakeAt(), 650 * kMs); // none for the restart's tick
        const long wakeUpsBefore = timer.wakeUps();
        if (wakeMs > 0) {
            rig.now = wakeMs * kMs;
            timer.wake();
        } else {
            while (timer.nextWakeAt() <= 1100 * kMs) {
                rig.now = timer.nextWakeAt() + rig.lateness;
                timer.wake();
            }
        }
        QList<qint64> acts;
        for (std::int64_t at : rig.counter.acts)
            acts << at / 1000;
        QCOMPARE(acts, actsUs);
        QVERIFY(!restartPending);
        QCOMPARE(timer.nextWakeAt(), nextWakeMs * kMs);
        QCOMPARE(timer.wakeUps() - wakeUpsBefore, wakeUps);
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

    // Joined timers run every tick once, in the order of their times, and a
    // change sees all the ticks before it and none after: the log is the one
    // plain timers give. The wake-ups come only for acts (and the longest
    // sleeps), however late they are within a tick of the fast timer.
    void groupActsAsPlainTimers_data() {
        QTest::addColumn<int>("fastWait");
        QTest::addColumn<int>("slowWait");
        QTest::addColumn<qint64>("changeAtMs");
        QTest::addColumn<int>("newFastWait");
        QTest::addColumn<int>("newSlowWait");
        QTest::addColumn<qint64>("latenessUs");
        QTest::addColumn<qint64>("offsetMs");
        QTest::newRow("on time") << 3 << 4 << qint64(7450) << 5 << 2 << qint64(0) << qint64(0);
        QTest::newRow("a little late")
            << 3 << 4 << qint64(7450) << 5 << 2 << qint64(300) << qint64(0);
        QTest::newRow("late by most of a fast tick")
            << 3 << 4 << qint64(7450) << 5 << 2 << qint64(95'000) << qint64(0);
        // A wake-up late enough that the other timer's act falls before it
        // runs: the acts run in the order of their times, not by timer.
        QTest::newRow("the other's act falls in the lateness")
            << 1 << 0 << qint64(7450) << 2 << 1 << qint64(60'000) << qint64(50);
        QTest::newRow("both act on the same tick")
            << 9 << 0 << qint64(3000) << 4 << 1 << qint64(300) << qint64(0);
        QTest::newRow("change right on a tick")
            << 2 << 3 << qint64(5000) << 0 << 0 << qint64(300) << qint64(0);
        QTest::newRow("long sleeps")
            << 30 << 12 << qint64(20'050) << 25 << 11 << qint64(300) << qint64(30);
    }
    void groupActsAsPlainTimers() {
        QFETCH(int, fastWait);
        QFETCH(int, slowWait);
        QFETCH(qint64, changeAtMs);
        QFETCH(int, newFastWait);
        QFETCH(int, newSlowWait);
        QFETCH(qint64, latenessUs);
        QFETCH(qint64, offsetMs);
        const std::int64_t offset = offsetMs * kMs;
        const std::int64_t changeAt = changeAtMs * kMs;
        const std::int64_t end = 40'000 * kMs;

        Pair plain;
        plain.fast.wait = fastWait;
        plain.slow.wait = slowWait;
        runPlain(plain, offset, 0, changeAt);
        plain.change(newFastWait, newSlowWait);
        runPlain(plain, offset, changeAt, end);

        GroupRig rig(offset);
        rig.lateness = latenessUs * 1000;
        rig.pair.fast.wait = fastWait;
        rig.pair.slow.wait = slowWait;
        rig.runUntil(changeAt);
        {
            CoalescingTickTimer::Change change(rig.slow); // either timer speaks for the group
            rig.pair.change(newFastWait, newSlowWait);
        }
        rig.runUntil(end);
        rig.fast.settle();

        QCOMPARE(rig.pair.log, plain.log);
        QCOMPARE(rig.pair.fast.ticks, (end - offset) / (100 * kMs));
        QCOMPARE(rig.pair.slow.ticks, 40L);
        // One wake-up per act, and one per ten quiet ticks at most.
        const long acts = rig.pair.log.size() - 1;
        QVERIFY2(
            rig.wakeUps() <= acts + 400 / 10 + 40 / 10 + 2,
            qPrintable(QStringLiteral("%1 wake-ups for %2 acts").arg(rig.wakeUps()).arg(acts)));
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

    // On the real clock and event loop, through steady stretches (the Qt
    // timer firing again on its own) and changes of rhythm (the Qt timer
    // started anew): each tick that acts comes at its time or after it, never
    // before, and close to it; each act takes exactly one wake-up.
    void realWakeUpsComeOnTime() {
        constexpr std::int64_t kPeriod = 30 * kMs;
        // The wait after each act: steady stretches and changes.
        const std::vector<int> waits{1, 1, 1, 3, 3, 3, 0, 0, 0, 2, 2, 2, 1, 1};
        std::size_t acts = 0;
        int wait = waits.front(), count = 0;
        std::int64_t anchor = -1, lastRead = 0;
        long ticks = 0;
        std::vector<std::int64_t> lateness; // of each act after its tick's time
        const auto steadyNow = [] {
            return std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
        CoalescingTickTimer timer(
            [&] {
                ++ticks;
                if (acts == waits.size())
                    return; // done: every tick is quiet
                if (wait > count) {
                    ++count;
                    return;
                }
                lateness.push_back(steadyNow() - (anchor + ticks * kPeriod));
                count = 0;
                wait = waits[acts++];
            },
            [&](int limit) {
                return acts == waits.size() ? limit : std::clamp(wait - count, 0, limit);
            },
            [&] { return lastRead = steadyNow(); });
        timer.setInterval(int(kPeriod / kMs));
        timer.start();
        anchor = lastRead; // the clock reading the periods start from
        QTRY_VERIFY_WITH_TIMEOUT(acts == waits.size(), 5000);
        timer.stop();

        QCOMPARE(timer.wakeUps(), long(acts));
        std::vector<std::int64_t> sorted = lateness;
        std::sort(sorted.begin(), sorted.end());
        QVERIFY2(sorted.front() >= 0, qPrintable(QString::number(sorted.front())));
        // Late by well under a period as a rule (a loaded machine may delay a few).
        QVERIFY2(sorted[sorted.size() / 2] < kPeriod / 4,
                 qPrintable(QString::number(sorted[sorted.size() / 2])));
    }
};

QTEST_GUILESS_MAIN(TestCoalescingTickTimer)
#include "test_coalescing_tick_timer.moc"
