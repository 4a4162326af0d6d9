/*
 * Tests the schedule's rules without real windows or waiting: the ticks that end a phase, the text
 * rule and arrows of the minute fields, the order of steps in SetUpTimer and the count of quiet
 * ticks. Ticks are plain calls to tmTimer_Timer on a MainWindowState, with FakePages noting the
 * pages shown. SetUpTimer runs against FakeHost, whose dialog and timer share one log with it, so
 * order and failures can be compared as lists. The quiet count is checked by playing the real
 * ticks after it.
 */
#include "FakePages.h"
#include "FakeTimerDialog.h"
#include "common/NumberText.h"
#include "schedule/ScheduleTick.h"
#include "schedule/SetUpTimer.h"
#include "schedule/TimerField.h"

#include <QtTest>
#include <limits>
#include <stdexcept>

namespace {

// Everything SetUpTimer does to its host lands in one ordered log; a step
// named in `failing` throws instead of doing its work.
struct Recorder {
    QStringList log;
    QStringList failing;
    // Logs before throwing, so a failed step still appears in the log. A name in `failing` throws
    // at each call, not just the first, which lets a row make the recovery fail as well.
    void step(const QString& name) {
        log << name;
        if (failing.contains(name))
            throw std::runtime_error(name.toStdString());
    }
};

struct FakeTimer : TimerPort {
    Recorder& rec;
    bool active = false;
    explicit FakeTimer(Recorder& r) : rec(r) {}
    bool isActive() const override { return active; }
    void start() override {
        // May throw, and then active stays false: a failed start leaves the timer stopped. stop()
        // is not logged, so the expected lists don't mention it.
        rec.step("tmTimer.start");
        active = true;
    }
    void stop() override { active = false; }
    void setInterval(int) override {}
};

// The main window: its toggle starts or stops the motion as the Start/Stop
// button does, and a start sets WorkPhase to false.
struct FakeHost : ScheduleHost {
    // The same object that is passed to SetUpTimer, so the toggle's change to WorkPhase is visible
    // to the code under test.
    MainWindowState& s;
    Recorder rec;
    FakeTimerDialog dialog;
    // Holds a reference to rec, which therefore has to be declared above it.
    FakeTimer timer{rec};
    bool running = false;
    QString tip;
    explicit FakeHost(MainWindowState& state) : s(state) {
        // Sends the dialog's steps to the shared log. The lambda keeps this pointer, so a FakeHost
        // must not be copied or moved.
        dialog.step = [this](const QString& name) { rec.step(name); };
    }
    TimerDialogPort& timerDialog() override { return dialog; }
    void cbStart_Click() override {
        // Comes before the change of running, so a toggle that throws has no effect. A later
        // successful start clears WorkPhase, which forces SetUpTimer to set the phase after the
        // toggle.
        rec.step("toggle");
        running = !running;
        if (running)
            s.WorkPhase = false;
        else
            timer.stop();
    }
    void setStartToolTip(const QString& t) override {
        rec.step("tooltip " + t);
        tip = t;
    }
    void showStartPage() override { rec.step("startPage"); }
    TimerPort& tmTimer() override { return timer; }
};

// Both lengths are 60 s, which the dialog shows as 1 minute, and the count stands at 1, the value
// a phase begins with.
MainWindowState defaults() {
    MainWindowState s;
    s.WorkSeconds = 60;
    s.PauseSeconds = 60;
    s.PhaseSeconds = 1;
    return s;
}

// The steps common to the runs that begin with defaults(): the pause is handed over before the
// work length, then the dialog is shown.
const QStringList dialogSteps{"setPeriod 1", "setWork 1", "show"};

} // namespace

class TestSchedule : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // How many ticks a phase lasts from a given count, and what it shows then.
    void phaseEnds_data() {
        QTest::addColumn<bool>("workPhase");
        QTest::addColumn<double>("length");
        QTest::addColumn<int>("phaseSeconds");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QString>("page");
        // The count starts at 1, and the tick that finds it at the length ends the phase. From 1
        // to 60 that makes 60 ticks, the last one included.
        QTest::newRow("work 60 s") << true << 60.0 << 1 << 60 << "run";
        QTest::newRow("pause 60 s") << false << 60.0 << 1 << 60 << "start";
        // A part of a second costs a whole tick: 90 is still below 90.5, so the phase ends on the
        // tick that finds 91.
        QTest::newRow("work 90.5 s") << true << 90.5 << 1 << 91 << "run";
        QTest::newRow("pause 90.5 s") << false << 90.5 << 1 << 91 << "start";
        QTest::newRow("work 0.06 s") << true << 0.06 << 1 << 1 << "run";
        QTest::newRow("pause 0.06 s") << false << 0.06 << 1 << 1 << "start";
        // Ticks find 45, 46 and so on up to 60, which makes 16.
        QTest::newRow("restart counts on from 45") << true << 60.0 << 45 << 16 << "run";
        QTest::newRow("restart at the length") << true << 60.0 << 60 << 1 << "run";
        QTest::newRow("restart past the length") << true << 60.0 << 100 << 1 << "run";
        // The length can't be reached by an int, so a full counter has to end the phase instead of
        // overflowing.
        QTest::newRow("full counter ends the phase")
            << true << 1e300 << std::numeric_limits<int>::max() << 1 << "run";
    }
    void phaseEnds() {
        QFETCH(bool, workPhase);
        QFETCH(double, length);
        QFETCH(int, phaseSeconds);
        QFETCH(int, ticks);
        QFETCH(QString, page);
        MainWindowState s = defaults();
        (workPhase ? s.WorkSeconds : s.PauseSeconds) = length;
        s.WorkPhase = workPhase;
        s.PhaseSeconds = phaseSeconds;
        FakePages pages;
        int n = 0;
        // The cap of 1000 turns a phase that never ends into a failed count instead of a hang. It
        // is well above the longest row, 91 ticks.
        while (s.WorkPhase == workPhase && n < 1000) {
            tmTimer_Timer(s, pages);
            ++n;
            if (s.WorkPhase == workPhase)
                QVERIFY2(pages.shown.isEmpty(), "a page was shown before the phase ended");
        }
        QCOMPARE(n, ticks);
        // A new phase starts counting at 1, not 0; starting at 0 would make later phases one tick
        // longer.
        QCOMPARE(s.PhaseSeconds, 1);
        QCOMPARE(pages.shown, QStringList{page});
    }

    // With 60/60 the phases alternate every 60 ticks, each showing its page.
    void phasesAlternate() {
        MainWindowState s = defaults();
        s.WorkPhase = true;
        FakePages pages;
        QList<int> switches;
        for (int tick = 1; tick <= 240; ++tick) {
            const bool before = s.WorkPhase;
            tmTimer_Timer(s, pages);
            if (s.WorkPhase != before)
                switches << tick;
        }
        // Each phase takes the same 60 ticks, so the switching tick itself isn't counted again in
        // the next phase. Four switches end in the work phase again.
        QCOMPARE(switches, (QList<int>{60, 120, 180, 240}));
        QCOMPARE(pages.shown, (QStringList{"run", "start", "run", "start"}));
        QVERIFY(s.WorkPhase);
    }

    void fieldRule_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("current");
        QTest::addColumn<QString>("localeName");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        // Refused text leaves the current value and writes it back, here 2.5. The rows for
        // negative numbers, letters and empty text follow the same rule.
        QTest::newRow("zero") << "0" << 2.5 << "C" << 2.5 << "2.5";
        QTest::newRow("negative") << "-3" << 2.5 << "C" << 2.5 << "2.5";
        QTest::newRow("letters") << "abc" << 2.5 << "C" << 2.5 << "2.5";
        QTest::newRow("empty") << "" << 1.0 << "C" << 1.0 << "1";
        QTest::newRow("lone minus") << "-" << 1.0 << "C" << 1.0 << "1";
        QTest::newRow("leading zero") << "05" << 1.0 << "C" << 5.0 << "5";
        QTest::newRow("trailing zero") << "1.50" << 1.0 << "C" << 1.5 << "1.5";
        QTest::newRow("trailing point") << "1." << 1.0 << "C" << 1.0 << "1";
        QTest::newRow("fraction") << "0.25" << 1.0 << "C" << 0.25 << "0.25";
        QTest::newRow("very large") << "100000" << 1.0 << "C" << 100000.0 << "100000";
        // Too large for a double, so it is refused like text that is no number.
        QTest::newRow("not finite") << "1e999" << 1.0 << "C" << 1.0 << "1";
        QTest::newRow("unchanged text") << "3" << 3.0 << "C" << 3.0 << "3";
        QTest::newRow("comma locale") << "1,5" << 1.0 << "de_DE" << 1.5 << "1,5";
        // With a decimal comma, "1.5" is refused and 2 is kept; it must not be read as 1.5 or as
        // 15.
        QTest::newRow("point in comma locale") << "1.5" << 2.0 << "de_DE" << 2.0 << "2";
    }
    void fieldRule() {
        QFETCH(QString, text);
        QFETCH(double, current);
        QFETCH(QString, localeName);
        QFETCH(double, value);
        QFETCH(QString, shown);
        // The locale is passed in, so the de_DE rows don't depend on the default set at the start.
        const TimerField::Change c = TimerField::change(text, current, QLocale(localeName));
        QCOMPARE(c.value, value);
        // Compared as an optional, so a missing write-back fails too, even for text that was
        // already in its final form.
        QCOMPARE(c.outcome.writeBack, std::optional<QString>(shown));
    }

    // Each click writes the text form, and the change it causes reads the
    // value back from that text, so repeated clicks never drift.
    void arrows_data() {
        QTest::addColumn<double>("start");
        QTest::addColumn<bool>("up");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QString>("shown");
        // A step is 0.1, but 0.1 less a step would be zero, which is no valid length, so the
        // result stops at 0.001.
        QTest::newRow("down at 0.1") << 0.1 << false << 1 << "0.001";
        QTest::newRow("down at 0.001") << 0.001 << false << 1 << "0.001";
        QTest::newRow("up from 0.001") << 0.001 << true << 1 << "0.101";
        QTest::newRow("down from 1") << 1.0 << false << 1 << "0.9";
        QTest::newRow("down from 0.15") << 0.15 << false << 1 << "0.05";
        QTest::newRow("ten up from 1") << 1.0 << true << 10 << "2";
        QTest::newRow("nine down from 1") << 1.0 << false << 9 << "0.1";
        // Nine clicks reach 0.1 and the tenth meets the floor. Rounding error left over from the
        // earlier clicks could change where it lands.
        QTest::newRow("ten down from 1") << 1.0 << false << 10 << "0.001";
        // Adding 0.1 thirty times in binary would gather rounding error; going through the text
        // after each click keeps the result at 3.
        QTest::newRow("thirty up from 0") << 0.0 << true << 30 << "3";
    }
    void arrows() {
        QFETCH(double, start);
        QFETCH(bool, up);
        QFETCH(int, clicks);
        QFETCH(QString, shown);
        double v = start;
        QString text;
        for (int i = 0; i < clicks; ++i) {
            v = up ? TimerField::arrowUp(v) : TimerField::arrowDown(v);
            // Plays the field's part: the new value is formatted, then read back as if the text
            // had changed. The next click starts from the value read back, not from the raw sum.
            const TimerField::Change c = TimerField::change(NumberText::format(v), v);
            v = c.value;
            text = *c.outcome.writeBack;
        }
        QCOMPARE(text, shown);
        QCOMPARE(v, *NumberText::parse(shown));
    }

    void setUpStartsScheduleOnStart() {
        MainWindowState s = defaults();
        // An unusual count, to show that starting the schedule doesn't reset PhaseSeconds.
        s.PhaseSeconds = 37;
        FakeHost host(s);
        host.dialog.userWork = 2;
        host.dialog.userPeriod = 0.5;
        SetUpTimer(s, host);
        // The timer starts last, after the toggle, tooltip and page. The extra parentheses keep
        // the commas in the braces from splitting the macro's arguments.
        QCOMPARE(host.rec.log, (dialogSteps + QStringList{"toggle", "tooltip Stop TIMER",
                                                          "startPage", "tmTimer.start"}));
        QCOMPARE(s.WorkSeconds, 120.0);
        QCOMPARE(s.PauseSeconds, 30.0);
        QVERIFY(s.WorkPhase); // set after the toggle cleared it
        QCOMPARE(s.PhaseSeconds, 37);
        QVERIFY(host.running);
        QVERIFY(host.timer.active);
    }

    // The lengths in the dialog are the current ones, in minutes.
    void setUpShowsCurrentLengths() {
        MainWindowState s = defaults();
        s.WorkSeconds = 90;
        s.PauseSeconds = 1.5;
        FakeHost host(s);
        host.dialog.userPressesStart = false;
        SetUpTimer(s, host);
        // 1.5 s is 0.025 minutes and 90 s is 1.5 minutes. The two lengths differ, so a mix-up of
        // pause and work would show.
        QCOMPARE(host.rec.log, (QStringList{"setPeriod 0.025", "setWork 1.5", "show"}));
    }

    void setUpCancelChangesNothing() {
        MainWindowState s = defaults();
        s.PhaseSeconds = 12;
        FakeHost host(s);
        // A length is entered before the dialog is cancelled, so the unchanged 60 s below proves
        // that it was dropped.
        host.dialog.userWork = 5;
        host.dialog.userPressesStart = false;
        SetUpTimer(s, host);
        QCOMPARE(host.rec.log, dialogSteps);
        QCOMPARE(s.WorkSeconds, 60.0);
        QCOMPARE(s.PauseSeconds, 60.0);
        QVERIFY(!s.WorkPhase);
        QCOMPARE(s.PhaseSeconds, 12);
        QVERIFY(!host.running);
        QVERIFY(!host.timer.active);
    }

    // A failing step skips the rest; the toggle runs (again) and the tooltip
    // is set, each on its own even if it fails too.
    void setUpFailure_data() {
        QTest::addColumn<QStringList>("failing");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<bool>("running");
        const QString tip = "tooltip Stop TIMER";
        // The dialog fails before the normal toggle, so the recovery's toggle is the first one and
        // leaves the motion running.
        QTest::newRow("dialog") << QStringList{"show"}
                                << QStringList{"setPeriod 1", "setWork 1", "show", "toggle", tip}
                                << true;
        // Both toggles throw before changing anything, so running stays false though the log shows
        // two.
        QTest::newRow("toggle") << QStringList{"toggle"}
                                << dialogSteps + QStringList{"toggle", "toggle", tip} << false;
        // The first toggle started the motion before the page failed, so the recovery's toggle
        // stops it again. The timer row ends the same way.
        QTest::newRow("start page")
            << QStringList{"startPage"}
            << dialogSteps + QStringList{"toggle", tip, "startPage", "toggle", tip} << false;
        QTest::newRow("timer") << QStringList{"tmTimer.start"}
                               << dialogSteps + QStringList{"toggle",        tip,      "startPage",
                                                            "tmTimer.start", "toggle", tip}
                               << false;
        // Here both recovery steps throw. The tooltip is still tried after the failed toggle, and
        // no exception may leave SetUpTimer.
        QTest::newRow("recovery fails too")
            << QStringList{"toggle", "tooltip Stop TIMER"}
            << dialogSteps + QStringList{"toggle", "toggle", tip} << false;
    }
    void setUpFailure() {
        QFETCH(QStringList, failing);
        QFETCH(QStringList, log);
        QFETCH(bool, running);
        MainWindowState s = defaults();
        FakeHost host(s);
        host.rec.failing = failing;
        SetUpTimer(s, host);
        QCOMPARE(host.rec.log, log);
        QCOMPARE(host.running, running);
        QVERIFY(!host.timer.active);
    }

    // A length too large to hold in seconds is a failed step: the work length
    // stays, the schedule does not start, the toggle starts the motion alone.
    void setUpLengthOverflow() {
        MainWindowState s = defaults();
        FakeHost host(s);
        host.dialog.userPeriod = 2;
        // 1e308 minutes times 60 is beyond the largest double, about 1.8e308, so the seconds would
        // be infinite.
        host.dialog.userWork = 1e308;
        SetUpTimer(s, host);
        QCOMPARE(host.rec.log, (dialogSteps + QStringList{"toggle", "tooltip Stop TIMER"}));
        // The pause was stored before the work length failed, and it isn't rolled back: 2 minutes
        // stay as 120 s.
        QCOMPARE(s.PauseSeconds, 120.0);
        QCOMPARE(s.WorkSeconds, 60.0);
        QVERIFY(!s.WorkPhase);
        QVERIFY(!host.timer.active);
    }

    // The ticks counted as quiet only count the phase: no page, no change of
    // phase; the tick after them ends it. The timer sleeps through the quiet
    // ones on the strength of this.
    void quietTicks_data() {
        QTest::addColumn<bool>("workPhase");
        QTest::addColumn<double>("workSeconds");
        QTest::addColumn<double>("pauseSeconds");
        QTest::addColumn<int>("phaseSeconds");
        QTest::addColumn<int>("quiet");
        constexpr int kMax = std::numeric_limits<std::int32_t>::max();
        // 59 ticks are quiet here, but the limit passed to the count caps the answer at 20.
        QTest::newRow("work, start of 60 s") << true << 60.0 << 5.0 << 1 << 20;
        // Ticks that find 57, 58 and 59 are quiet; the one that finds 60 ends the phase.
        QTest::newRow("work, 3 s left") << true << 60.0 << 5.0 << 57 << 3;
        QTest::newRow("pause, its own length") << false << 60.0 << 5.0 << 1 << 4;
        // Ticks that find 89 and 90 are still short of 90.5, so two are quiet and the one at 91
        // acts.
        QTest::newRow("90.5 s: one more tick") << false << 0.0 << 90.5 << 89 << 2;
        QTest::newRow("0.06 s ends on the first tick") << true << 0.06 << 60.0 << 1 << 0;
        QTest::newRow("count already past a shortened length") << true << 10.0 << 60.0 << 30 << 0;
        // One tick brings the counter to its maximum, and the next must end the phase because it
        // can't count further.
        QTest::newRow("counter full ends the phase") << true << 1e12 << 60.0 << kMax - 1 << 1;
    }
    void quietTicks() {
        QFETCH(bool, workPhase);
        QFETCH(double, workSeconds);
        QFETCH(double, pauseSeconds);
        QFETCH(int, phaseSeconds);
        QFETCH(int, quiet);
        constexpr int kLimit = 20;
        MainWindowState s;
        s.WorkPhase = workPhase;
        s.WorkSeconds = workSeconds;
        s.PauseSeconds = pauseSeconds;
        s.PhaseSeconds = phaseSeconds;
        // Asked before the ticks are played on the same state. The later check for phaseSeconds +
        // quiet would also fail if the count itself had changed PhaseSeconds.
        QCOMPARE(quietScheduleTicks(s, kLimit), quiet);

        FakePages pages;
        for (int i = 0; i < quiet; ++i)
            tmTimer_Timer(s, pages);
        QVERIFY(pages.shown.isEmpty());
        QCOMPARE(s.WorkPhase, workPhase);
        QCOMPARE(s.PhaseSeconds, phaseSeconds + quiet);
        // An answer equal to the limit may have been cut short, so nothing is known of the next
        // tick and it isn't checked.
        if (quiet < kLimit) { // the next one ends the phase
            tmTimer_Timer(s, pages);
            QCOMPARE(pages.shown.size(), 1);
            QCOMPARE(s.WorkPhase, !workPhase);
            QCOMPARE(s.PhaseSeconds, 1);
        }
    }

    // Over a spread of states, every tick the count calls quiet shows no page
    // and keeps the phase, and the tick after them ends it. A count that
    // drifted from the tick's own rule would let the timer sleep through a
    // change of phase.
    void quietCountAgreesWithTheTick() {
        constexpr int kLimit = 20;
        constexpr int kMax = std::numeric_limits<std::int32_t>::max();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Includes lengths that no dialog entry should give: negative, zero and NaN, whose
        // comparisons are false. The test doesn't lay down when such a phase ends, just that the
        // count and the tick agree.
        const double lengths[] = {-1.0, 0.0, 0.06, 1.0, 5.0, 60.0, 90.5, 1e12, nan};
        int acting = 0;
        for (bool workPhase : {false, true})
            for (double length : lengths)
                for (double other : {5.0, nan})
                    for (int phaseSeconds : {0, 1, 4, 57, 59, 89, 90, kMax - 3, kMax}) {
                        // Names the failing state in the message. The other phase's length is left
                        // out: it is varied between 5 and NaN to show that it has no bearing on
                        // the current phase.
                        const QByteArray where = QStringLiteral("work %1, length %2, at %3")
                                                     .arg(workPhase)
                                                     .arg(length)
                                                     .arg(phaseSeconds)
                                                     .toUtf8();
                        MainWindowState s;
                        s.WorkPhase = workPhase;
                        (workPhase ? s.WorkSeconds : s.PauseSeconds) = length;
                        (workPhase ? s.PauseSeconds : s.WorkSeconds) = other;
                        s.PhaseSeconds = phaseSeconds;
                        const int quiet = quietScheduleTicks(s, kLimit);
                        FakePages pages;
                        for (int i = 0; i < quiet; ++i)
                            tmTimer_Timer(s, pages);
                        QVERIFY2(pages.shown.isEmpty() && s.WorkPhase == workPhase, where);
                        // More quiet ticks may follow when the limit is reached, so the check on
                        // the acting tick would be wrong here.
                        if (quiet == kLimit)
                            continue;
                        tmTimer_Timer(s, pages);
                        QVERIFY2(pages.shown.size() == 1 && s.WorkPhase != workPhase, where);
                        ++acting;
                    }
        // If the count returned the limit for every state, the loop would skip each acting tick
        // and pass without testing the phase change.
        QVERIFY(acting > 0); // the spread holds states of both kinds
    }
};

QTEST_GUILESS_MAIN(TestSchedule)
#include "test_schedule.moc"
