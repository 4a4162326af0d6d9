#pragma once

#include "common/BrowsePeriodPort.h"
#include "common/BrowserPort.h"
#include "common/FieldOutcome.h"
#include "common/MainWindowState.h"
#include "common/MotionPorts.h"
#include "common/PagePort.h"
#include "common/PointerDevicePort.h"
#include "common/RandomSource.h"
#include "common/ScheduleHost.h"
#include "common/StringTable.h"
#include "common/ticks/CoalescingTickTimer.h"
#include "main_window/ParameterFields.h"
#include "main_window/run/RunView.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

// One run of the program, without its window: the state of the motion, the
// site rotation and the schedule, the three timers that drive them and the
// ports they reach the world through. The window is a view of it: it hands
// the user's intents in through the methods below and shows what the run
// tells it through its RunView.
//
// The three timers sleep through the ticks that change nothing but their own
// counters, and run as one group: the mover's bounce sets what the rotation
// reads, the schedule's phase what the mover reads. So every change of the
// state from outside a tick must settle the ticks already due and plan the
// wake-ups again afterwards; each intent method does that itself, and the
// state is reachable for writing from nowhere else.
class Run final : private PagePort, private ScheduleHost, private BrowsePeriodPort {
public:
    // What the run reaches outside the program; the run owns all but the
    // random source, which must outlive it.
    struct Ports {
        // The system pointer where the program reads and moves it (X11);
        // none where the pointer is a device of the program's own.
        std::unique_ptr<CursorPort> cursor;
        // The program's own pointer device, where the pointer is one (a
        // Wayland session): the run says why it cannot move it, and asks
        // again at Start. Else none.
        std::unique_ptr<PointerDevicePort> pointerDevice;
        std::unique_ptr<BrowserFactory> browsers;
        RandomSource& random;
        // The primary screen's size in device pixels, when a screen is known.
        std::function<std::optional<QSize>()> screenSize;
        // The clock the three timers run on; empty for the steady clock.
        CoalescingTickTimer::Clock tickClock;
    };

    // The view must outlive the run. Nothing runs until Form_Load.
    Run(Ports ports, RunView& view);
    ~Run() override;
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // The window the run is shown in, as the mover sees it: its frame and,
    // where the pointer is a device of the program's own, the pointer as the
    // window tracks it. Both are the window's and must outlive the run's
    // ticks; given once, before Form_Load.
    void showIn(WindowPort& window, CursorPort* trackedCursor = nullptr);
    // The program's own pointer device, for the window to track; or none.
    PointerDevicePort* pointerDevice() const { return ports_.pointerDevice.get(); }

    // Start-up, once, before the window is shown.
    void Form_Load();
    // Shut-down: the values saved. Runs once, also while the cursor moves.
    void Form_Unload();
    // Saves the values now, as the shut-down will (the session manager asks
    // for this before it may end the session).
    void commitData();

    // The Start/Stop toggle: the mover timer itself says whether we run.
    void cbStart_Click() override;
    // The pointer moved over the main window's own surface.
    void Form_MouseMove();
    // The toolbar's Timer button: the set-up dialog, then the scheduled run.
    void SetUpTimer();
    void ShowStartPage();
    void ShowRunPage();

    // A parameter field's text changed: its rule, and what to write back.
    FieldOutcome setDelay(const QString& text);
    FieldOutcome setSpeed(const QString& text);
    FieldOutcome setBrowseTime(const QString& text);
    // One click of a field's arrows; the text it gives is written into the
    // field (which runs the field's rule).
    void stepDelay(bool up);
    void stepSpeed(bool up);
    void stepBrowseTime(bool up);
    // The RANDOMIZE slider moved.
    void setRandomize(int level);
    // The site list editor closed with OK: the new list, as a whole.
    void replaceSites(const QStringList& sites);

    // What the run holds, for reading.
    const MainWindowState& state() const { return s_; }
    bool running() const { return tmMover_.isActive(); }
    const CoalescingTickTimer& moverTimer() const { return tmMover_; }
    const CoalescingTickTimer& browseTimer() const { return tmBrowse_; }
    const CoalescingTickTimer& scheduleTimer() const { return tmTimer_; }
    // The address the pane was last sent to.
    QString shownPage() const { return shownPage_; }

private:
    friend class RunProbe; // the tests' own way in (tests/support/RunProbe.h)

    // PagePort and ScheduleHost: the schedule's tick and its set-up call back.
    void showStartPage() override { ShowStartPage(); }
    void showRunPage() override { ShowRunPage(); }
    TimerDialogPort& timerDialog() override { return view_.timerDialog(); }
    void setStartToolTip(const QString& tip) override { view_.setStartToolTip(tip); }
    TimerPort& tmTimer() override { return tmTimer_; }
    // BrowsePeriodPort: the mover's bounce.
    void restartPeriod() override;

    CursorPort& cursor() { return trackedCursor_ ? *trackedCursor_ : *ports_.cursor; }
    void tmMover_Timer();
    void tmBrowse_Timer();
    void tmTimer_Timer();
    // Runs a field's rule on the text it shows and writes the outcome back.
    void applyField(ParameterField field);
    void showFieldStep(ParameterField field, const std::optional<QString>& text);
    void readScreenSize();
    void showPage(Str::Id page, const QStringList& notes = {});
    // What the run page says of the browser that shows the sites.
    QStringList browserNotes();
    void watchBrowserEnd();
    void pointerHint();
    void browserHint();

    Ports ports_;
    RunView& view_;
    WindowPort* window_ = nullptr;
    CursorPort* trackedCursor_ = nullptr;
    MainWindowState s_;
    CoalescingTickTimer tmMover_;
    CoalescingTickTimer tmBrowse_;
    CoalescingTickTimer tmTimer_;
    ParameterFields::BrowseArrows browseArrows_;
    QString shownPage_;
    QString hintBeforeQuestion_;    // what the hint line said before the desktop asked
    bool browserHintGiven_ = false; // this run has said it has no browser
    bool browserMissing_ = false;   // none could be found or made at the last look
    bool browserEnded_ = false;     // the user closed the browser's window
    bool runPageShown_ = false;
    bool unloaded_ = false;
};
