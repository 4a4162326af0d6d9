#pragma once

#include "common/BrowserPort.h"
#include "platform/chromium/ChromiumProcess.h"

#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <deque>
#include <functional>
#include <map>
#include <memory>

class DevToolsPipe;
class QSocketNotifier;
class SwayWindows;
class X11ClientWindows;
class X11Windows;

// The external browser: a Chromium-family browser driven over its DevTools
// pipe. Every call returns at once; the browser's answers come through the
// event loop. Commands given while the browser is still starting wait and go
// out in order once its page is attached. After the browser has quit (its
// window closed, the process killed) every call fails quietly. Hiding means
// minimizing the window, showing means restoring and raising it; under sway,
// which minimizes nothing, sway's IPC hides and shows it instead. The event
// loop learns of the browser's end from its pipe and its process descriptor;
// nothing is polled.
class ChromiumBrowser : public QObject, public Browser {
    Q_OBJECT
public:
    // Takes over a started browser process.
    explicit ChromiumBrowser(std::unique_ptr<ChromiumProcess> process, QObject* parent = nullptr);
    // Closes the pipe so the browser quits, and returns at once; the browser
    // is ended after ~2 s if it has not quit by then (see ChromiumReaper).
    ~ChromiumBrowser() override;

    // Our own record of whether the window is shown; nothing once it quit.
    std::optional<bool> visible() override;
    bool setVisible(bool shown) override;
    bool navigate(const QString& address) override;
    bool canHide() const override { return canHide_; }

    // The browser's process id while it runs, else -1.
    pid_t processId() const;
    // What the browser runs on (its profile, the lock on it), let go only
    // after it has ended.
    void holdUntilEnded(std::shared_ptr<void> profile);
    // Hides and shows the window through sway's IPC socket at `socketPath`
    // rather than by asking the browser to minimize and restore it.
    void hideAndShowThroughSway(const QString& socketPath);
    // Never hides the window: the desktop could not bring it back. The
    // window stays in view from its start.
    void keepShown();
    // Ends the browser once the window manager of the X server at $DISPLAY
    // manages no window of it any more, as if it had quit: a window destroyed
    // from outside leaves the browser running with no window at all.
    void endWhenWindowsGone();
    // Places the shown window beside the program's own window through the X
    // window manager, so that window stays in view and its Stop in reach.
    void placeBesideOursOnX11();
    // Whether a page of the browser is attached and takes commands.
    bool isAttached() const { return phase_ == Phase::Attached; }
    // Asks the browser for its window's state ("normal", "minimized",
    // "maximized", "fullscreen"); `done` gets the answer, or "" when none came.
    void requestWindowState(std::function<void(const QString&)> done);

signals:
    void attached();
    // The attached page finished loading.
    void pageLoaded();
    // The browser quit or stopped answering for good.
    void closed();

private:
    enum class Phase { Starting, Attached, Closed };
    enum class Command { Navigate, Show, Hide };
    struct Queued {
        Command command;
        QString address;
    };
    using ReplyHandler = std::function<void(const QJsonObject& reply)>;

    void send(const QString& method, const QJsonObject& params, ReplyHandler onReply = {},
              bool inSession = false);
    void onMessage(const QJsonObject& message);
    void onEvent(const QString& method, const QJsonObject& params, const QString& sessionId);
    void attachTo(const QString& targetId);
    void onAttached(const QString& sessionId);
    void lostTarget();
    void perform(const Queued& item);
    void applyWindowState(const Queued& item, const QString& state, bool activate);
    void retryIfPageWentAway(const QJsonObject& reply, bool pageChanged, const Queued& item);
    void markClosed();
    void endProcess(int graceMs);

    std::shared_ptr<void> profile_;            // outlives the process
    std::unique_ptr<ChromiumProcess> process_; // null once handed to the reaper
    QSocketNotifier* processExit_ = nullptr;
    DevToolsPipe* pipe_ = nullptr;
    SwayWindows* swayWindows_ = nullptr; // while hidden and shown by sway
    X11ClientWindows* x11Windows_ = nullptr;
    X11Windows* x11Placement_ = nullptr; // places the shown window on X11
    Phase phase_ = Phase::Starting;
    bool shown_ = false;         // a new browser counts as hidden
    bool canHide_ = true;        // false: the window stays in view
    bool visibilitySet_ = false; // a show or hide has gone out
    QString targetId_;           // the page we drive
    QString sessionId_;          // our session on that page
    QSet<QString> pageTargets_;  // every page the browser has
    std::deque<Queued> queue_;   // waiting for the page to attach
    std::map<int, ReplyHandler> handlers_;
    int nextId_ = 1;
};
