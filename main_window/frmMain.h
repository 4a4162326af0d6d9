#pragma once

#include "common/DesktopSession.h"
#include "common/MotionPorts.h"
#include "common/PointerDevicePort.h"
#include "common/StringTable.h"
#include "common/SysInfoPorts.h"
#include "common/ticks/CoalescingTickTimer.h"
#include "main_window/run/Run.h"
#include "main_window/run/RunView.h"

#include <QWidget>
#include <functional>
#include <memory>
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
// with the local pages. A view of the run (main_window/run/Run.h), which holds
// the state and the timers: the window hands the user's intents to it and
// shows what it is told.
class frmMain : public QWidget, private RunView {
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

    Run& run() { return *run_; }
    const Ui::frmMain& ui() const { return *ui_; }
    QAction* timerButton() const { return actTimer_; }
    QAction* sitesButton() const { return actSites_; }
    // How often the hint line has been written (each write, even of the same text).
    int hintWrites() const;

    // The toolbar's Sites button: the site list editor.
    void EditSites();
    // Saves the values now, as the shut-down will.
    void commitData();

protected:
    void closeEvent(QCloseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // RunView
    QString fieldText(ParameterField field) const override;
    void showFieldText(ParameterField field, const QString& text) override;
    int showRandomizeLevel(int level) override;
    void showPage(const QString& address, const QStringList& notes) override;
    void showStartButton(const QString& caption, const QString& toolTip) override;
    void setStartToolTip(const QString& toolTip) override;
    void setTimerButtonEnabled(bool enabled) override;
    QString hint() const override;
    void setHint(const QString& text) override;
    void setCaption(const QString& caption) override;
    TimerDialogPort& timerDialog() override;

    // One parameter field and its arrow pair.
    struct Field {
        QLineEdit* edit;
        UpDownArrows* arrows;
        Str::Id hint;
        // The run's rule for the field, and its arrows' step.
        FieldOutcome (Run::*rule)(const QString&);
        void (Run::*step)(bool up);
    };

    void buildToolbar();
    void connectFields();
    void watchForHints();
    void tbToolbar_ButtonClick(const QString& key);
    void openAboutBox();

    std::unique_ptr<Ui::frmMain> ui_;
    Platform platform_;
    std::unique_ptr<WindowPort> windowPort_;
    std::unique_ptr<WindowPointerTracking> pointerTracking_; // with a pointer device only
    std::unique_ptr<HintLine> hints_;
    std::vector<Field> fields_; // in ParameterField order
    dlgTimer* timerDialog_ = nullptr;
    dlgEditSites* sitesEditor_ = nullptr; // made on first use, then kept
    QAction* actTimer_ = nullptr;
    QAction* actSites_ = nullptr;
    // Goes first (see the destructor): what the run may still tell the view
    // as its browser ends is shown by a window that is whole.
    std::unique_ptr<Run> run_;
};
