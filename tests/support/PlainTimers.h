#pragma once

#include "FakeRotation.h"
#include "browsing/SiteRotation.h"
#include "common/MainWindowState.h"
#include "common/MotionPorts.h"
#include "common/PagePort.h"
#include "common/RandomSource.h"
#include "common/TimerPort.h"
#include "motion/MoverTick.h"
#include "schedule/ScheduleTick.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

// The program's three ticks on plain periodic timers, each tick on time, on a
// hand-run clock: what the coalescing timers of a run must agree with. The
// run (or its window) and a PlainProgram are driven side by side, and their
// timelines and tick states compared.
namespace PlainTimers {

inline constexpr std::int64_t kMs = 1'000'000;

// What happened when, as a user would see it.
struct Timeline {
    explicit Timeline(const std::int64_t* clock) : now(clock) {}
    const std::int64_t* now;
    QStringList events;
    void add(const QString& what) {
        events << QStringLiteral("%1 ms %2").arg(double(*now) / kMs).arg(what);
    }
};

class TimedCursor final : public CursorPort {
public:
    explicit TimedCursor(Timeline& t) : t_(t) {}
    bool read(ScreenPoint& p) override {
        p = pos;
        return true;
    }
    bool moveTo(int x, int y) override {
        pos = {x, y};
        t_.add(QStringLiteral("move %1,%2").arg(x).arg(y));
        return true;
    }
    bool available() const override { return true; }
    ScreenPoint pos{200, 200};

private:
    Timeline& t_;
};

class TimedBrowser final : public Browser {
public:
    explicit TimedBrowser(Timeline& t) : t_(t) {}
    std::optional<bool> visible() override { return shown_; }
    bool setVisible(bool show) override {
        shown_ = show;
        t_.add(show ? QStringLiteral("show") : QStringLiteral("hide"));
        return true;
    }
    bool navigate(const QString& address) override {
        t_.add(QStringLiteral("navigate ") + address);
        return true;
    }

private:
    Timeline& t_;
    bool shown_ = false;
};

class TimedBrowsers final : public BrowserFactory {
public:
    explicit TimedBrowsers(Timeline& t) : t_(t) {}
    std::unique_ptr<Browser> create() override { return std::make_unique<TimedBrowser>(t_); }

private:
    Timeline& t_;
};

struct TimedPages final : PagePort {
    Timeline& t;
    explicit TimedPages(Timeline& timeline) : t(timeline) {}
    void showStartPage() override { t.add(QStringLiteral("page start")); }
    void showRunPage() override { t.add(QStringLiteral("page run")); }
};

// A plain periodic timer on the hand-run clock: restarting it starts its
// periods again from now.
class PlainTimer final : public TimerPort {
public:
    explicit PlainTimer(const std::int64_t* now, int ms) : now_(now), ms_(ms) {}
    bool isActive() const override { return active_; }
    void start() override {
        active_ = true;
        anchor_ = *now_;
        ticks_ = 0;
    }
    void stop() override { active_ = false; }
    void setInterval(int ms) override {
        ms_ = ms;
        if (active_)
            start();
    }
    std::int64_t nextTickAt() const { return active_ ? anchor_ + (ticks_ + 1) * ms_ * kMs : -1; }
    void ticked() { ++ticks_; }

private:
    const std::int64_t* now_;
    int ms_;
    bool active_ = false;
    std::int64_t anchor_ = 0;
    std::int64_t ticks_ = 0;
};

// What the ticks keep between them.
inline void copyTickState(const MainWindowState& from, MainWindowState& to) {
    to.StepX = from.StepX;
    to.StepY = from.StepY;
    to.DelayTicks = from.DelayTicks;
    to.ExtraDelay = from.ExtraDelay;
    to.MouseSpeed = from.MouseSpeed;
    to.RandomizeLevel = from.RandomizeLevel;
    to.BrowseTime = from.BrowseTime;
    to.MoverRestartPending = from.MoverRestartPending;
    to.PauseSeconds = from.PauseSeconds;
    to.WorkSeconds = from.WorkSeconds;
    to.WorkPhase = from.WorkPhase;
    to.PhaseSeconds = from.PhaseSeconds;
    to.MoverTicks = from.MoverTicks;
    to.BrowseTicks = from.BrowseTicks;
    to.PageSeconds = from.PageSeconds;
    to.SiteList = from.SiteList;
    to.ScreenWidth = from.ScreenWidth;
    to.ScreenHeight = from.ScreenHeight;
}

inline QString tickState(const MainWindowState& s) {
    return QStringLiteral(
               "step %1,%2 extra %3 mover %4 pending %5 browse %6 page %7 phase %8 work %9")
        .arg(s.StepX)
        .arg(s.StepY)
        .arg(s.ExtraDelay)
        .arg(s.MoverTicks)
        .arg(s.MoverRestartPending)
        .arg(s.BrowseTicks)
        .arg(s.PageSeconds)
        .arg(s.PhaseSeconds)
        .arg(s.WorkPhase);
}

// The three ticks on plain timers, each tick on time; where ticks fall
// together the mover's runs first, then the rotation's, then the schedule's.
struct PlainProgram {
    std::int64_t now = 0;
    Timeline timeline{&now};
    MainWindowState s;
    FakeRotation rotation{s};
    TimedCursor cursor{timeline};
    TimedBrowsers browsers{timeline};
    TimedPages pages{timeline};
    ProgramRandom random;
    RandomSource* draws = &random; // where the ticks draw from
    PlainTimer mover{&now, 100};
    PlainTimer browse{&now, 1000};
    PlainTimer schedule{&now, 1000};
    int browseActs = 0;   // periods completed
    int scheduleActs = 0; // phases ended

    void runUntil(std::int64_t end, WindowPort& window) {
        for (;;) {
            PlainTimer* next = nullptr;
            for (PlainTimer* t : {&mover, &browse, &schedule})
                if (t->nextTickAt() >= 0 && (!next || t->nextTickAt() < next->nextTickAt()))
                    next = t;
            if (!next || next->nextTickAt() > end)
                break;
            now = next->nextTickAt();
            next->ticked();
            if (next == &mover)
                tmMover_Timer(s, MoverPorts{cursor, window, mover, *draws, rotation});
            else if (next == &browse) {
                tmBrowse_Timer(s, *draws, browsers);
                browseActs += s.BrowseTicks == 0; // the tick counts first, so 0 ends a period
            } else {
                tmTimer_Timer(s, pages);
                scheduleActs += s.PhaseSeconds == 1;
            }
        }
        now = end;
    }
};

} // namespace PlainTimers
