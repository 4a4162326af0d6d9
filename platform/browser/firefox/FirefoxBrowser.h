#pragma once

#include "common/BrowserPort.h"
#include "platform/browser/windows/BrowserDisplay.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ChildProcess;
class QSocketNotifier;
class QTimer;
class WindowHider;

// The external browser as Firefox on a private profile, driven the way
// Firefox drives itself: the first address starts it, and each later one is
// handed to it by a short-lived second Firefox on the same profile, which
// finds the running one over the session bus (the user's own Firefox runs on
// another profile and is never reached) and quits. No port is opened and no
// remote-control mode is switched on. The window system hides and shows the
// window (see WindowHider); where it could not show a hidden window again,
// the window stays in view and each address goes to it. Every call returns
// at once.
// When the browser ends (the user closed its window) every call fails
// quietly; the event loop learns of it from the process descriptor.
class FirefoxBrowser : public QObject, public Browser {
    Q_OBJECT
public:
    struct Launch {
        QString program;
        QString profileDir;
        QStringList environment; // "NAME=value" entries put in place of ours
        BrowserDisplay display;
    };
    explicit FirefoxBrowser(Launch launch, QObject* parent = nullptr);
    // Asks the browser to quit and returns at once; what is left after a
    // short grace is ended then (see ProcessReaper), and hand-overs at once.
    ~FirefoxBrowser() override;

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

signals:
    // The browser's first window is there.
    void windowShownUp();
    // The browser ended.
    void closed();

private:
    bool startWith(const QString& address);
    void handOver(const QString& address);
    void endHandOver(ChildProcess* handOver, QTimer* limit);
    void onWindowAppeared();
    void markClosed();

    Launch launch_;
    std::unique_ptr<ChildProcess> process_;
    QSocketNotifier* processExit_ = nullptr;
    WindowHider* windows_ = nullptr;
    QTimer* windowWait_ = nullptr; // for sessions where no window can be seen
    bool windowSeen_ = false;
    bool closed_ = false;
    bool shown_ = false; // a new browser counts as hidden
    QString waiting_;    // an address for a browser whose window is not up yet
    // Second Firefox programs handing an address over, each a child of ours.
    std::vector<std::unique_ptr<ChildProcess>> handOvers_;
    std::shared_ptr<void> profile_; // let go once the browser has ended
};
