#pragma once

#include "common/BrowserPort.h"
#include "platform/browser/chromium/ChromiumProcess.h"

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
class WindowHider;
class X11ClientWindows;
struct BrowserDisplay;

// The external browser: a Chromium-family browser driven over its DevTools
// pipe. Every call returns at once; the browser's answers come through the
// event loop. Commands given while the browser is still starting wait and go
// out in order once its page is attached. After the browser has quit (its
// window closed, the process killed) every call fails quietly. The window
// system hides and shows the window (see WindowHider); where no window system
// can be reached, the browser is asked to minimize and restore it. The event
// loop learns of the browser's end from its pipe and its process descriptor;
// nothing is polled.
class ChromiumBrowser : public QObject, public Browser {
    Q_OBJECT
public:
    // Takes over a started browser process.
    explicit ChromiumBrowser(std::unique_ptr<ChromiumProcess> process, QObject* parent = nullptr);
    // Closes the pipe so the browser quits, and returns at once; the browser
    // is ended after ~2 s if it has not quit by then (see ProcessReaper).
    ~ChromiumBrowser() override;

    // Our own record of whether the window is shown; nothing once it quit.
    std::optional<bool> visible() override;
    bool setVisible(bool shown) override;
    bool navigate(const QString& address) override;
    bool canHide() const override;
    void whenEnded(std::function<void()> ended) override;

    // The browser's process id while it runs, else -1.
    pid_t processId() const;
    // What the browser runs on (its profile, the lock on it), let go only
    // after it has ended.
    void holdUntilEnded(std::shared_ptr<void> profile);
    // Hides and shows the window the way `display` says (see WindowHider)
    // rather than by asking the browser; where it could not be shown again,
    // it stays in view from its start.
    void hideAndShowIn(const BrowserDisplay& display);
    // Ends the browser once the window manager of the X server at $DISPLAY
    // manages no window of it any more, as if it had quit: a window destroyed
    // from outside leaves the browser running with no window at all.
    void endWhenWindowsGone();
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
    WindowHider* windows_ = nullptr; // hides and shows the window, where it can
    X11ClientWindows* x11Windows_ = nullptr;
    Phase phase_ = Phase::Starting;
    bool shown_ = false;         // a new browser counts as hidden
    bool visibilitySet_ = false; // a show or hide has gone out
    QString targetId_;           // the page we drive
    QString sessionId_;          // our session on that page
    QSet<QString> pageTargets_;  // every page the browser has
    std::deque<Queued> queue_;   // waiting for the page to attach
    std::map<int, ReplyHandler> handlers_;
    int nextId_ = 1;
};
