#pragma once

#include "common/DesktopSession.h"
#include "common/MainWindowState.h"
#include "common/MotionPorts.h"
#include "common/PagePort.h"
#include "common/PointerDevicePort.h"
#include "common/ScheduleHost.h"
#include "common/StringTable.h"
#include "common/SysInfoPorts.h"
#include "common/ticks/CoalescingTickTimer.h"
#include "main_window/ParameterFields.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Ui {
class frmMain;
}
class QAction;
class QLineEdit;
class HintLine;
class UpDownArrows;
class dlgTimer;
class dlgEditSites;
class WindowPointerTracking;

// The main window: the Start/Stop button, the three parameter fields with
// their arrows, the RANDOMIZE slider, the toolbar, the hint line and the pane
// with the local pages. It owns the state record and the three timers that
// drive the motion, the site rotation and the work/pause schedule.
class frmMain : public QWidget, private PagePort, private ScheduleHost {
    Q_OBJECT
public:
    // What the window reaches outside the program: the system pointer and
    // the external browser. The program assembles the real ones
    // (main_window/RealPlatform.h); tests hand in fakes.
    struct Platform {
        // A pointer the platform reads and moves (X11)...
        std::unique_ptr<CursorPort> cursor;
        // ...or one it only moves (Wayland): the window then tracks it.
        std::unique_ptr<PointerDevicePort> pointerDevice;
        std::unique_ptr<BrowserFactory> browsers;
        // The session the window runs in: where its own window lives.
        DesktopSession session;
        // The window's own frame, as the mover sees it, made for the window.
        std::function<std::unique_ptr<WindowPort>(QWidget* window)> windowFrame;
        // The clock the three timers run on; empty for the steady clock.
        CoalescingTickTimer::Clock tickClock;
        // The system behind the About box's System Info, made for each box.
        std::function<std::unique_ptr<SysInfoSystem>(QWidget* dialog)> sysInfo;
    };

    explicit frmMain(Platform platform, QWidget* parent = nullptr);
    ~frmMain() override;

    MainWindowState& state() { return s_; }
    const Ui::frmMain& ui() const { return *ui_; }
    CoalescingTickTimer& moverTimer() { return tmMover_; }
    CoalescingTickTimer& browseTimer() { return tmBrowse_; }
    CoalescingTickTimer& scheduleTimer() { return tmTimer_; }
    QAction* timerButton() const { return actTimer_; }
    QAction* sitesButton() const { return actSites_; }
    // The address the pane was last sent to.
    QString shownPage() const { return shownPage_; }
    // How often the hint line has been written (each write, even of the same text).
    int hintWrites() const;

    // Routines other parts of the program call.
    void cbStart_Click() override;
    void ShowStartPage();
    void ShowRunPage();
    void SetUpTimer();
    void EditSites();
    // Saves the values now, as the shut-down will (the session manager asks
    // for this before it may end the session).
    void commitData();

    // A hook for tests: runs instead of the About box when set.
    std::function<void()> aboutBoxOverride;

protected:
    void closeEvent(QCloseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // PagePort and ScheduleHost
    void showStartPage() override { ShowStartPage(); }
    void showRunPage() override { ShowRunPage(); }
    // ScheduleHost
    TimerDialogPort& timerDialog() override;
    void setStartToolTip(const QString& tip) override;
    TimerPort& tmTimer() override { return tmTimer_; }

    // One parameter field and its arrow pair.
    struct Field {
        QLineEdit* edit;
        UpDownArrows* arrows;
        Str::Id hint;
        // The field's rule, run on every change of its text.
        std::function<FieldOutcome(const QString&)> rule;
        // One arrow click: the text to write into the field, or none.
        std::function<std::optional<QString>(bool up)> step;
        // Runs after the text of a click was written; may be empty.
        std::function<void()> afterStep;
    };
    enum FieldIndex { Delay, Speed, BrowseTime };

    void Form_Load();
    void Form_Unload();
    void buildToolbar();
    void connectFields();
    void watchForHints();
    void showPage(int pageId, const QStringList& notes = {});
    // What the run page says of the browser that shows the sites.
    QStringList browserNotes();
    void watchBrowserEnd();
    void tbToolbar_ButtonClick(const QString& key);
    void openAboutBox();
    // Runs a field's rule on the text it shows and writes the outcome back.
    void applyField(const Field& field);
    void stepField(const Field& field, bool up);
    void readScreenSize();
    void moverTick();
    void pointerHint();
    void browserHint();
    void browseTick();
    CursorPort& cursor();
    WindowPort& moverWindow();

    std::unique_ptr<Ui::frmMain> ui_;
    MainWindowState s_;
    // The three timers wake the program only for the ticks that may act,
    // and run as one group: the mover's bounce sets what the rotation reads,
    // the schedule's phase what the mover reads. Every handler that changes
    // the state record is wrapped in a TickChange.
    CoalescingTickTimer tmMover_;
    CoalescingTickTimer tmBrowse_;
    CoalescingTickTimer tmTimer_;
    std::unique_ptr<WindowPort> windowPort_;
    Platform platform_;
    std::unique_ptr<WindowPointerTracking> pointerTracking_; // with a pointer device only
    ParameterFields::BrowseArrows browseArrows_;
    std::vector<Field> fields_; // in FieldIndex order
    std::unique_ptr<HintLine> hints_;
    QString hintBeforeQuestion_; // what the hint line said before the desktop asked
    dlgTimer* timerDialog_ = nullptr;
    QAction* actTimer_ = nullptr;
    QAction* actSites_ = nullptr;
    QString shownPage_;
    bool browserHintGiven_ = false; // this run has said it has no browser
    bool browserMissing_ = false;   // none could be found or made at the last look
    bool browserEnded_ = false;     // the user closed the browser's window
    bool runPageShown_ = false;
    bool unloaded_ = false;
};
