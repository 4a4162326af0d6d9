// The run without its window: every intent driven through fake ports and a
// fake view, the three timers on a hand-run clock.
#include "FakeBrowser.h"
#include "FakeMotionPorts.h"
#include "FakeRunView.h"
#include "LentPorts.h"
#include "PlainTimers.h"
#include "RunProbe.h"
#include "ScriptedRandom.h"
#include "StoredSettings.h"
#include "main_window/ParameterFields.h"
#include "main_window/Settings.h"
#include "motion/MouseMoveRestart.h"

#include <QtTest>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

using namespace PlainTimers;

namespace {

constexpr std::int64_t kTick = 100 * kMs;

const auto store = StoredSettings::put;
const auto stored = StoredSettings::get;

// A run over fakes, started as the program starts it. A test may hand in
// ports of its own before start().
struct Rig {
    std::int64_t now = 0;
    FakeCursor fakeCursor;
    FakeWindow window;
    BrowserLog log;
    FakeBrowserFactory fakeBrowsers{log};
    ScriptedRandom scripted;
    FakeRunView view;
    std::optional<QSize> screen = QSize(1920, 1080);
    CursorPort* cursor = &fakeCursor;
    BrowserFactory* browsers = &fakeBrowsers;
    RandomSource* random = &scripted;
    PointerDevicePort* pointerDevice = nullptr;
    std::unique_ptr<Run> run;

    Run& start() {
        run = std::make_unique<Run>(Run::Ports{LentPorts::lend(*cursor),
                                               LentPorts::lend(pointerDevice),
                                               LentPorts::lend(*browsers), *random,
                                               [this] { return screen; }, [this] { return now; }},
                                    view);
        run->showIn(window);
        view.run = run.get();
        run->Form_Load();
        return *run;
    }
    // Runs the wake-ups up to `end`, or only those before it; `afterWake`
    // looks after each.
    void runUntil(std::int64_t end, const std::function<void()>& afterWake = {}) {
        RunProbe::wakeUntil(*run, now, end, afterWake);
    }
    void runBefore(std::int64_t end, const std::function<void()>& afterWake = {}) {
        RunProbe::wakeUntil(*run, now, end, afterWake, false);
    }
    // The schedule's set-up, closed with Start at the given lengths.
    void setUpSchedule(double workMinutes, double pauseMinutes) {
        view.dialog.userWork = workMinutes;
        view.dialog.userPeriod = pauseMinutes;
        view.dialog.userPressesStart = true;
        run->SetUpTimer();
    }
};

// A system where a browser is installed, or not, or found but fails to start.
class MaybeBrowsers final : public BrowserFactory {
public:
    bool installed = false;
    int creations = 0;
    std::unique_ptr<Browser> create() override {
        ++creations;
        return nullptr;
    }
    bool canCreate() override { return installed; }
};

// A pointer device of the program's own whose desktop may refuse it, or be
// asking the user.
class AskedDevice final : public PointerDevicePort {
public:
    bool moveBy(int, int) override { return true; }
    bool moveTo(int, int, const ScreenRect&) override { return true; }
    bool hasAbsoluteMotion() const override { return false; }
    bool available() const override { return refused == Refusal::None; }
    Refusal refusal() const override { return refused; }
    bool asking() const override { return isAsking; }
    void askAgain() override { ++asked; }
    // The desktop's word changes.
    void tell(Refusal refusal, bool nowAsking) {
        refused = refusal;
        isAsking = nowAsking;
        changed();
    }
    Refusal refused = Refusal::None;
    bool isAsking = false;
    int asked = 0;
};

// Everything of the state but the ticks' own counters, and what the ports
// and the view were told: what a quiet tick must leave as it is.
QString beyondTheCounters(const Rig& rig) {
    const MainWindowState& s = rig.run->state();
    return QStringLiteral("step %1,%2 extra %3 pending %4 delay %5 speed %6 level %7 browse %8 "
                          "page %9 sites %10 work %11 lengths %12/%13 screen %14x%15 | moves %16 "
                          "browser %17 pages %18 hints %19 timers %20%21%22")
        .arg(s.StepX)
        .arg(s.StepY)
        .arg(s.ExtraDelay)
        .arg(s.MoverRestartPending)
        .arg(s.DelayTicks)
        .arg(s.MouseSpeed)
        .arg(s.RandomizeLevel)
        .arg(s.BrowseTime)
        .arg(s.PageSeconds)
        .arg(s.SiteList.join(u','))
        .arg(s.WorkPhase)
        .arg(s.WorkSeconds)
        .arg(s.PauseSeconds)
        .arg(s.ScreenWidth)
        .arg(s.ScreenHeight)
        .arg(rig.fakeCursor.moves.size())
        .arg(rig.log.calls.size())
        .arg(rig.view.pages.size())
        .arg(rig.view.hintWrites)
        .arg(rig.run->moverTimer().isActive())
        .arg(rig.run->browseTimer().isActive())
        .arg(rig.run->scheduleTimer().isActive());
}

QString counters(const MainWindowState& s) {
    return QStringLiteral("%1 %2 %3").arg(s.MoverTicks).arg(s.BrowseTicks).arg(s.PhaseSeconds);
}

} // namespace

class TestRun : public QObject {
    Q_OBJECT
    std::unique_ptr<StoredSettings::PrivateConfigHome> home_;

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void init() { home_ = std::make_unique<StoredSettings::PrivateConfigHome>(); }

    // Start-up fills the view from the store, each value within its field's
    // limits, and the level follows the slider into its range.
    void startUpFillsTheView_data() {
        QTest::addColumn<QStringList>("storedValues"); // delay, speed, browse time, randomise
        QTest::addColumn<QStringList>("shown");        // the three fields
        QTest::addColumn<int>("slider");
        QTest::addColumn<int>("delayTicks");
        QTest::addColumn<double>("browseTime");
        QTest::newRow("first start")
            << QStringList{} << QStringList{"0.1", "3", "10"} << 200 << 1 << 10.0;
        QTest::newRow("stored values") << QStringList{"25", "2.5", "30", "750"}
                                       << QStringList{"2.5", "2", "30"} << 750 << 25 << 30.0;
        QTest::newRow("corrected by the fields")
            << QStringList{"0", "fast", "-1", "5000"} << QStringList{"0.1", "3", "Not use"} << 1000
            << 1 << -1.0;
        QTest::newRow("negative level")
            << QStringList{"", "", "", "-5"} << QStringList{"0.1", "3", "10"} << 0 << 1 << 10.0;
    }
    void startUpFillsTheView() {
        QFETCH(QStringList, storedValues);
        QFETCH(QStringList, shown);
        QFETCH(int, slider);
        QFETCH(int, delayTicks);
        QFETCH(double, browseTime);
        const QStringList names{"Time Delay", "Speed", "Browse time", "Randomise"};
        for (int i = 0; i < storedValues.size(); ++i)
            if (!storedValues[i].isEmpty())
                store(names[i], storedValues[i]);
        Rig rig;
        Run& run = rig.start();
        QCOMPARE(QStringList(rig.view.fields.begin(), rig.view.fields.end()), shown);
        QCOMPARE(rig.view.slider, slider);
        QCOMPARE(run.state().RandomizeLevel, double(slider));
        QCOMPARE(run.state().DelayTicks, delayTicks);
        QCOMPARE(run.state().BrowseTime, browseTime);
        if (browseTime > 0)
            QCOMPARE(run.state().PageSeconds, browseTime); // the field set it while filling in
        QCOMPARE(rig.view.caption, QStringLiteral("Tavrin 2.7.0"));
        QCOMPARE(rig.view.pages.size(), 1);
        QVERIFY(rig.view.pages[0].startsWith(QStringLiteral("file://")));
        QVERIFY(rig.view.pages[0].endsWith(QStringLiteral("/Support/start.html")));
        QCOMPARE(run.shownPage(), rig.view.pages[0]);
        QVERIFY(!run.running());
        QVERIFY(!run.browseTimer().isActive() && !run.scheduleTimer().isActive());
        QCOMPARE(run.moverTimer().interval(), 100);
        QCOMPARE(run.browseTimer().interval(), 1000);
        QCOMPARE(run.scheduleTimer().interval(), 1000);
        QCOMPARE(run.state().SiteList.size(), 39);
        QVERIFY(!stored("Sites").isEmpty()); // stored at once on a first start
        QCOMPARE(QSize(run.state().ScreenWidth, run.state().ScreenHeight), QSize(1920, 1080));
        QCOMPARE(run.state().StepX, std::int16_t(1));
        QCOMPARE(run.state().MoverTicks, 1);
        QCOMPARE(run.state().PhaseSeconds, 1);
    }

    void startAndStop() {
        Rig rig;
        Run& run = rig.start();
        RunProbe::change(run, [](MainWindowState& s) {
            s.ExtraDelay = 5;
            s.BrowseTicks = 7;
            s.WorkPhase = true;
        });
        rig.screen = QSize(800, 600);
        run.cbStart_Click();
        QVERIFY(run.running());
        QVERIFY(run.browseTimer().isActive());
        QVERIFY(!run.scheduleTimer().isActive());
        QCOMPARE(rig.view.startCaption, QStringLiteral("Stop"));
        QCOMPARE(rig.view.startTip, QStringLiteral("Stop moving"));
        QVERIFY(!rig.view.timerButtonEnabled);
        QVERIFY(run.shownPage().endsWith(QStringLiteral("/Support/los.html")));
        QCOMPARE(run.state().ExtraDelay, 0.0);
        QCOMPARE(run.state().BrowseTicks, 0);
        QCOMPARE(run.state().WorkPhase, false);
        QCOMPARE(QSize(run.state().ScreenWidth, run.state().ScreenHeight), QSize(800, 600));

        // Stop runs the delay and speed fields' rules once more, which read
        // the state back from what the fields show.
        RunProbe::change(run, [](MainWindowState& s) {
            s.DelayTicks = 0;
            s.MouseSpeed = 4;
        });
        run.cbStart_Click();
        QVERIFY(!run.running());
        QVERIFY(!run.browseTimer().isActive() && !run.scheduleTimer().isActive());
        QCOMPARE(run.state().DelayTicks, 1);
        QCOMPARE(run.state().MouseSpeed, 3.0);
        QCOMPARE(rig.view.startCaption, QStringLiteral("Start"));
        QCOMPARE(rig.view.startTip, QStringLiteral("Start moving"));
        QVERIFY(rig.view.timerButtonEnabled);
        QVERIFY(run.shownPage().endsWith(QStringLiteral("/Support/start.html")));
    }

    // Each field's text reaches its own rule, and what the rule writes back
    // reaches the field.
    void fieldIntents_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("delayTicks");
        QTest::addColumn<double>("speed");
        QTest::addColumn<double>("browseTime");
        QTest::addColumn<double>("pageSeconds");
        const int delay = int(ParameterField::Delay);
        const int speed = int(ParameterField::Speed);
        const int browse = int(ParameterField::BrowseTime);
        QTest::newRow("delay") << delay << "2.5"
                               << "2.5" << 25 << 3.0 << 10.0 << 10.0;
        QTest::newRow("delay below a tenth") << delay << "0"
                                             << "0.1" << 1 << 3.0 << 10.0 << 10.0;
        QTest::newRow("delay not a number") << delay << "x"
                                            << "0.1" << 1 << 3.0 << 10.0 << 10.0;
        QTest::newRow("speed") << speed << "4.5"
                               << "4.5" << 1 << 4.5 << 10.0 << 10.0;
        QTest::newRow("speed negative") << speed << "-2"
                                        << "0" << 1 << 0.0 << 10.0 << 10.0;
        QTest::newRow("browse time") << browse << "15"
                                     << "15" << 1 << 3.0 << 15.0 << 15.0;
        QTest::newRow("browsing off") << browse << "0"
                                      << "Not use" << 1 << 3.0 << -1.0 << 10.0;
    }
    void fieldIntents() {
        QFETCH(int, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, delayTicks);
        QFETCH(double, speed);
        QFETCH(double, browseTime);
        QFETCH(double, pageSeconds);
        Rig rig;
        Run& run = rig.start();
        rig.view.type(ParameterField(field), typed);
        QCOMPARE(rig.view.fields[field], shown);
        QCOMPARE(run.state().DelayTicks, delayTicks);
        QCOMPARE(run.state().MouseSpeed, speed);
        QCOMPARE(run.state().BrowseTime, browseTime);
        QCOMPARE(run.state().PageSeconds, pageSeconds);
    }

    void arrowsAndSlider() {
        Rig rig;
        Run& run = rig.start();
        for (int i = 0; i < 30; ++i)
            run.stepSpeed(true);
        QCOMPARE(rig.view.fields[int(ParameterField::Speed)], QStringLiteral("6"));
        QCOMPARE(run.state().MouseSpeed, 6.0);
        QCOMPARE(run.state().StepX, std::int16_t(6)); // set after the field took the text
        run.stepDelay(false);
        QCOMPARE(rig.view.fields[int(ParameterField::Delay)], QStringLiteral("0.1"));
        QCOMPARE(run.state().DelayTicks, 1);
        run.stepDelay(true);
        QCOMPARE(rig.view.fields[int(ParameterField::Delay)], QStringLiteral("0.2"));
        QCOMPARE(run.state().DelayTicks, 2);
        run.stepBrowseTime(true); // the arrows' own value was 30
        QCOMPARE(rig.view.fields[int(ParameterField::BrowseTime)], QStringLiteral("31"));
        QCOMPARE(run.state().BrowseTime, 31.0);
        for (int i = 0; i < 40; ++i)
            run.stepBrowseTime(false); // down to the arrows' 0, which is "Not use"
        QCOMPARE(rig.view.fields[int(ParameterField::BrowseTime)], QStringLiteral("Not use"));
        QCOMPARE(run.state().BrowseTime, -1.0);
        rig.view.slide(1000);
        QCOMPARE(run.state().RandomizeLevel, 1000.0);
        run.setRandomize(0);
        QCOMPARE(run.state().RandomizeLevel, 0.0);
    }

    // A new list is what the rotation draws from, from the next period on.
    void replacedSitesAreRotated() {
        Rig rig;
        rig.scripted.after = 0.9f; // no drift of the mover; position 1 of a list of one
        Run& run = rig.start();
        rig.view.type(ParameterField::BrowseTime, QStringLiteral("1"));
        run.replaceSites({QStringLiteral("a")});
        QCOMPARE(run.state().SiteList, QStringList{QStringLiteral("a")});
        run.cbStart_Click();
        rig.runUntil(1000 * kMs);
        QCOMPARE(rig.log.calls, (QStringList{"create", "visible", "navigate a", "show"}));
        run.replaceSites({QStringLiteral("b")});
        rig.runUntil(3000 * kMs);
        QCOMPARE(rig.log.calls.filter(QStringLiteral("navigate")),
                 (QStringList{"navigate a", "navigate b"}));
        run.cbStart_Click();
    }

    void mouseOverTheSurfaceRestartsTheWait() {
        Rig rig;
        Run& run = rig.start();
        RunProbe::change(run, [](MainWindowState& s) { s.MoverTicks = 5; });
        run.Form_MouseMove(); // idle: nothing happens
        QCOMPARE(run.state().MoverRestartPending, false);
        QCOMPARE(run.state().MoverTicks, 5);
        run.cbStart_Click();
        rig.now = 350 * kMs;
        run.Form_MouseMove();
        QCOMPARE(run.state().MoverRestartPending, true);
        QCOMPARE(run.state().MoverTicks, 0);
        QVERIFY(run.running());
        // The wait counts from the mouse's move: the first tick comes a whole
        // period after it.
        QCOMPARE(run.moverTimer().nextWakeAt() % kTick, (350 * kMs) % kTick);
    }

    // While the motion runs, the program's own moves take the pointer over
    // the window, so a crossing follows nearly every move: each restarts the
    // wait, and the next tick restarts the timer once more. That tick only
    // counts, and runs with the next move's wake-up rather than one of its
    // own: the mover wakes once per move, and the moves come when plain
    // timers make them.
    void crossingsAfterMovesCostNoWakeUps() {
        PlainProgram plain;
        Rig rig;
        ProgramRandom random;
        Timeline timeline{&rig.now};
        TimedCursor runCursor{timeline};
        rig.cursor = &runCursor;
        rig.random = &random;
        Run& run = rig.start();
        rig.view.slide(300);
        rig.view.type(ParameterField::Delay, QStringLiteral("0.3"));
        rig.view.type(ParameterField::BrowseTime, QStringLiteral("0"));
        run.cbStart_Click();
        copyTickState(run.state(), plain.s);
        plain.cursor.pos = runCursor.pos;
        plain.random = random;
        plain.mover.start();
        plain.browse.start();
        CoalescingTickTimer& mover = RunProbe::moverTimer(run);

        const long wakeUpsBefore = mover.wakeUps();
        for (int crossing = 0; crossing < 40; ++crossing) {
            const qsizetype moves = timeline.events.size();
            while (timeline.events.size() == moves) {
                QVERIFY(mover.nextWakeAt() >= 0);
                rig.runUntil(mover.nextWakeAt());
            }
            rig.runUntil(rig.now + 3 * kMs + crossing * 100'000); // a little after the move
            plain.runUntil(rig.now, rig.window);
            run.Form_MouseMove();
            Form_MouseMove(plain.s, plain.mover);
        }
        rig.runUntil(rig.now + 2000 * kMs);
        plain.runUntil(rig.now, rig.window);
        mover.settle();

        QVERIFY2(timeline.events.size() > 40, qPrintable(QString::number(timeline.events.size())));
        QCOMPARE(timeline.events, plain.timeline.events);
        QCOMPARE(tickState(run.state()), tickState(plain.s));
        QCOMPARE(mover.wakeUps() - wakeUpsBefore, long(timeline.events.size()));
        run.cbStart_Click();
    }

    // A bounce of the cursor gives the current site its whole browse time
    // again: the mover's tick calls on the rotation, which restarts its period.
    void aBounceRestartsTheBrowsePeriod() {
        Rig rig;
        Run& run = rig.start();
        rig.view.type(ParameterField::BrowseTime, QStringLiteral("5"));
        RunProbe::change(run, [](MainWindowState& s) { s.PageSeconds = 2; });
        rig.fakeCursor.pos = {rig.window.frame.left - 20, 200}; // left of the window
        run.cbStart_Click();
        rig.runUntil(200 * kMs);
        QCOMPARE(rig.fakeCursor.moves.size(), std::size_t{1});
        QCOMPARE(run.state().PageSeconds, 5.0);
        QCOMPARE(run.state().StepX, std::int16_t(3)); // turned right at the mouse speed
        run.cbStart_Click();
    }

    // The schedule's set-up: Cancel leaves everything; Start begins with a
    // work phase in which the cursor rests, then a pause in which it moves.
    void scheduledRun() {
        Rig rig;
        Run& run = rig.start();
        rig.view.dialog.userPressesStart = false;
        run.SetUpTimer();
        QCOMPARE(rig.view.dialog.shows, 1);
        QCOMPARE(rig.view.dialog.Work(), 1.0); // 60 seconds, shown in minutes
        QVERIFY(!run.running());
        QCOMPARE(run.state().WorkSeconds, 60.0);

        rig.setUpSchedule(0.05, 0.1); // 3 seconds of work, 6 of pause
        QVERIFY(run.running());
        QVERIFY(run.scheduleTimer().isActive());
        QCOMPARE(run.state().WorkSeconds, 3.0);
        QCOMPARE(run.state().PauseSeconds, 6.0);
        QCOMPARE(run.state().WorkPhase, true);
        QCOMPARE(rig.view.startTip, QStringLiteral("Stop TIMER"));
        QVERIFY(run.shownPage().endsWith(QStringLiteral("/Support/start.html")));
        rig.runUntil(2900 * kMs);
        QVERIFY(rig.fakeCursor.moves.empty()); // at rest through the work phase
        rig.runUntil(3000 * kMs);
        QCOMPARE(run.state().WorkPhase, false);
        QVERIFY(run.shownPage().endsWith(QStringLiteral("/Support/los.html")));
        rig.runUntil(5000 * kMs);
        QVERIFY(!rig.fakeCursor.moves.empty());
        run.cbStart_Click(); // the schedule stops with the motion
        QVERIFY(!run.scheduleTimer().isActive());
    }

    // Start says on the hint line why nothing will be shown or moved, and a
    // desktop's later word reaches the line while the run goes on.
    void hints() {
        {
            Rig rig;
            rig.fakeCursor.reachable = false;
            MaybeBrowsers none;
            rig.browsers = &none;
            Run& run = rig.start();
            run.cbStart_Click();
            QCOMPARE(rig.view.hintText, QStringLiteral("No X11 display: the cursor stays put."));
            QCOMPARE(rig.view.notes,
                     (QStringList{QStringLiteral("No web browser: sites are not shown. Install "
                                                 "firefox-esr or chromium.")}));
        }
        Rig rig;
        AskedDevice device;
        rig.pointerDevice = &device;
        Run& run = rig.start();
        device.tell(PointerDevicePort::Refusal::None, true); // idle: the line is left alone
        QVERIFY(rig.view.hintText.isEmpty());
        rig.view.setHint(QStringLiteral("Start TAVRIN"));
        run.cbStart_Click();
        QCOMPARE(device.asked, 1);
        QCOMPARE(rig.view.hintText, loadString(Str::HintPointerAsking));
        device.tell(PointerDevicePort::Refusal::None, false); // answered
        QCOMPARE(rig.view.hintText, QStringLiteral("Start TAVRIN"));
        device.tell(PointerDevicePort::Refusal::Declined, false);
        QCOMPARE(rig.view.hintText, loadString(Str::HintPointerDeclined));
        run.cbStart_Click();
    }

    // The shut-down saves once; the session manager's save comes before it.
    void shutDownSavesOnce() {
        Rig rig;
        Run& run = rig.start();
        rig.view.type(ParameterField::Delay, QStringLiteral("2.5"));
        run.commitData();
        QCOMPARE(stored("Time Delay"), QStringLiteral("25"));
        rig.view.type(ParameterField::Speed, QStringLiteral("7"));
        run.replaceSites({QStringLiteral("abc"), QStringLiteral("de/f")});
        run.cbStart_Click();
        run.Form_Unload(); // also while the cursor moves
        QCOMPARE(stored("Speed"), QStringLiteral("7"));
        QCOMPARE(stored("Sites"), QStringLiteral("3/abc4/de/f"));
        store("Speed", "1");
        run.Form_Unload();
        run.commitData();
        QCOMPARE(stored("Speed"), QStringLiteral("1"));
    }

    // Every intent, applied between ticks the timers sleep through and right
    // on one, has the effect it has beside plain timers that run every tick
    // on time: the moves, the browser calls and the pages come out the same
    // at the same times. An intent that changed the state without settling
    // the ticks already due first, or without planning the wake-ups again,
    // would move the cursor early or late.
    void intentsAgreeWithPlainTimers_data() {
        QTest::addColumn<bool>("scheduled");
        QTest::addColumn<int>("randomize");
        QTest::addColumn<bool>(
            "drifting"); // every move drifts: each change of level or speed shows
        QTest::newRow("motion and rotation, RANDOMIZE 1000") << false << 1000 << false;
        QTest::newRow("motion and rotation, RANDOMIZE 0") << false << 0 << false;
        QTest::newRow("scheduled, RANDOMIZE 300") << true << 300 << false;
        QTest::newRow("every move drifting, RANDOMIZE 200") << false << 200 << true;
    }
    void intentsAgreeWithPlainTimers() {
        QFETCH(bool, scheduled);
        QFETCH(int, randomize);
        QFETCH(bool, drifting);
        PlainProgram plain;
        Rig rig;
        ProgramRandom random;
        ScriptedRandom alwaysLow{0.01f}, plainAlwaysLow{0.01f};
        // Both sides write to one timeline each: the run's own here.
        Timeline timeline{&rig.now};
        TimedCursor runCursor{timeline};
        TimedBrowsers runBrowsers{timeline};
        rig.cursor = &runCursor;
        rig.browsers = &runBrowsers;
        rig.random = drifting ? static_cast<RandomSource*>(&alwaysLow) : &random;
        Run& run = rig.start();
        rig.view.slide(randomize);
        rig.view.type(ParameterField::BrowseTime, QStringLiteral("3"));
        run.replaceSites({"a", "b", "c"});
        if (scheduled)
            rig.setUpSchedule(0.05, 0.1);
        else
            run.cbStart_Click();
        QVERIFY(run.running());

        copyTickState(run.state(), plain.s);
        plain.cursor.pos = runCursor.pos;
        plain.random = random;
        if (drifting)
            plain.draws = &plainAlwaysLow;
        plain.mover.start();
        plain.browse.start();
        if (scheduled)
            plain.schedule.start();

        QString page = run.shownPage();
        const auto notePage = [&] {
            if (run.shownPage() == page)
                return;
            page = run.shownPage();
            timeline.add(page.endsWith(QStringLiteral("start.html")) ? QStringLiteral("page start")
                                                                     : QStringLiteral("page run"));
        };
        // The intent comes at `timer`'s first wake-up after `afterMs`, before
        // the wake-up itself (as a user's key may come before a timer that
        // is a little late): the tick due then has not run yet. On the plain
        // side every tick up to then has run.
        const auto both = [&](CoalescingTickTimer* timer, int afterMs, auto&& onRun,
                              auto&& onPlain) {
            rig.runUntil(afterMs * kMs, notePage);
            const std::int64_t at = timer ? timer->nextWakeAt() : afterMs * kMs;
            QVERIFY(at >= 0);
            rig.runBefore(at, notePage);
            plain.runUntil(at, rig.window);
            onRun();
            onPlain();
            notePage(); // a tick its change ran first
        };
        // The pages Start and Stop show are the toggle's, not the ticks'.
        const auto toggle = [&] {
            run.cbStart_Click();
            page = run.shownPage();
        };
        CoalescingTickTimer* mover = &RunProbe::moverTimer(run);
        CoalescingTickTimer* browse = &RunProbe::browseTimer(run);
        using namespace ParameterFields;
        both(
            mover, 1250, [&] { rig.view.slide(500); }, [&] { plain.s.RandomizeLevel = 500; });
        both(
            mover, 2350, [&] { run.Form_MouseMove(); },
            [&] { Form_MouseMove(plain.s, plain.mover); });
        both(
            mover, 3450, [&] { run.stepSpeed(true); },
            [&] {
                edSpeed_Change(udSpeed_Click(plain.s, true), plain.s);
                speedArrowSetStep(plain.s);
            });
        both(
            mover, 4550, [&] { rig.view.type(ParameterField::Speed, QStringLiteral("5")); },
            [&] { edSpeed_Change(QStringLiteral("5"), plain.s); });
        both(
            mover, 5650, [&] { run.stepDelay(true); },
            [&] { edDelay_Change(udDelay_Click(plain.s, true), plain.s, plain.mover); });
        both(
            mover, 6750, [&] { rig.view.type(ParameterField::Delay, QStringLiteral("1.5")); },
            [&] { edDelay_Change(QStringLiteral("1.5"), plain.s, plain.mover); });
        both(
            browse, 7850, [&] { run.stepBrowseTime(false); },
            [&] { edBrowseTime_Change(QStringLiteral("29"), plain.s); });
        both(
            browse, 8950, [&] { rig.view.type(ParameterField::BrowseTime, QStringLiteral("2")); },
            [&] { edBrowseTime_Change(QStringLiteral("2"), plain.s); });
        both(
            browse, 9550,
            [&] {
                run.replaceSites({"d", "e"});
            },
            [&] {
                plain.s.SiteList = QStringList{"d", "e"};
            });
        both(
            mover, 12000, [&] { rig.view.type(ParameterField::Delay, QStringLiteral("0.3")); },
            [&] { edDelay_Change(QStringLiteral("0.3"), plain.s, plain.mover); });
        // Stop, and a start again a little later.
        both(mover, 15550, toggle, [&] {
            plain.mover.stop();
            plain.schedule.stop();
            plain.browse.stop();
        });
        both(nullptr, 16150, toggle, [&] {
            Settings::ReadScreenSize(plain.s, [&] { return rig.screen; });
            plain.s.ExtraDelay = 0;
            plain.s.BrowseTicks = 0;
            plain.s.WorkPhase = false;
            plain.mover.start();
            plain.browse.start();
        });
        rig.runUntil(30'000 * kMs, notePage);
        plain.runUntil(30'000 * kMs, rig.window);

        RunProbe::moverTimer(run).settle(); // the quiet ticks slept through so far
        QVERIFY(timeline.events.size() > 40);
        QCOMPARE(timeline.events, plain.timeline.events);
        QCOMPARE(tickState(run.state()), tickState(plain.s));
        // And it slept: the seconds' timers woke for their acts and at most
        // once in ten quiet seconds besides.
        QVERIFY2(run.browseTimer().wakeUps() <= plain.browseActs + 30 / 10 + 2,
                 qPrintable(QString::number(run.browseTimer().wakeUps())));
        run.cbStart_Click();
    }

    // Over runs of several kinds, each tick a timer sleeps through, when it
    // is run late (as a change or the next wake-up runs it), changes nothing
    // but its own counter: no move, no browser call, no page, no hint, no
    // other field of the state. (A mover tick that only carries out a
    // restart the pointer left pending may be slept through too; these runs
    // never cross the window, and crossingsAfterMovesCostNoWakeUps has those.)
    // A quiet count wired to the wrong tick or to the wrong state would let a
    // timer sleep through a tick that acts.
    void quietTicksChangeOnlyTheirCounters_data() {
        QTest::addColumn<QString>("delay");
        QTest::addColumn<QString>("browseTime");
        QTest::addColumn<int>("randomize");
        QTest::addColumn<bool>("scheduled");
        QTest::newRow("0.1 s, browse 3 s, RANDOMIZE 0") << "0.1"
                                                        << "3" << 0 << false;
        QTest::newRow("1.5 s, browse 5 s, RANDOMIZE 1000") << "1.5"
                                                           << "5" << 1000 << false;
        QTest::newRow("browsing off") << "2"
                                      << "0" << 200 << false;
        QTest::newRow("scheduled: 3 s of work, 6 s of pause") << "0.5"
                                                              << "3" << 500 << true;
    }
    void quietTicksChangeOnlyTheirCounters() {
        QFETCH(QString, delay);
        QFETCH(QString, browseTime);
        QFETCH(int, randomize);
        QFETCH(bool, scheduled);
        Rig rig;
        ProgramRandom random;
        rig.random = &random;
        Run& run = rig.start();
        rig.view.type(ParameterField::Delay, delay);
        rig.view.type(ParameterField::BrowseTime, browseTime);
        rig.view.slide(randomize);
        run.replaceSites({"a", "b", "c"});
        if (scheduled)
            rig.setUpSchedule(0.05, 0.1);
        else
            run.cbStart_Click();

        int slept = 0; // quiet ticks run late
        int acts = 0;  // wake-ups that changed more than a counter
        while (rig.now < 40'000 * kMs) {
            CoalescingTickTimer* next = RunProbe::nextToWake(run);
            QVERIFY(next);
            for (std::int64_t t = rig.now + kTick; t < next->nextWakeAt(); t += kTick) {
                rig.now = t;
                const QString before = beyondTheCounters(rig);
                const QString countersBefore = counters(run.state());
                RunProbe::moverTimer(run).settle();
                QCOMPARE(beyondTheCounters(rig), before);
                slept += counters(run.state()) != countersBefore;
            }
            const QString before = beyondTheCounters(rig);
            rig.now = next->nextWakeAt();
            next->wake();
            acts += beyondTheCounters(rig) != before;
        }
        QVERIFY2(
            slept > 50 && acts > 10,
            qPrintable(QStringLiteral("%1 ticks slept through, %2 acts").arg(slept).arg(acts)));
        run.cbStart_Click();
    }
};

QTEST_GUILESS_MAIN(TestRun)
#include "test_run.moc"
