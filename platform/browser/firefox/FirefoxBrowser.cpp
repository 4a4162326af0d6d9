#include "platform/browser/firefox/FirefoxBrowser.h"

#include "platform/browser/firefox/FirefoxLaunch.h"
#include "platform/browser/process/ChildProcess.h"
#include "platform/browser/process/ProcessReaper.h"
#include "platform/browser/windows/WindowHider.h"

#include <QSocketNotifier>
#include <QTimer>
#include <csignal>

namespace {
// Where no window of the browser can be seen (a Wayland desktop other than
// sway), addresses are handed over once it has had this long to start.
constexpr int kNoWindowWaitMs = 15000;
// A hand-over takes well under a second; one that runs on has found no
// browser to hand to (ours ended meanwhile) and started one of its own.
constexpr int kHandOverLimitMs = 10000;
// Time for a clean quit at our exit.
constexpr int kQuitGraceMs = 1500;
} // namespace

FirefoxBrowser::FirefoxBrowser(Launch launch, QObject* parent)
    : QObject(parent), launch_(std::move(launch)) {
    // Where it cannot be hidden, the window is in view from its start.
    shown_ = !canHide();
}

FirefoxBrowser::~FirefoxBrowser() {
    // Disabled before the reapers close the descriptors they watch.
    for (QSocketNotifier* notifier : findChildren<QSocketNotifier*>())
        notifier->setEnabled(false);
    // A hand-over left running would start a Firefox of its own once ours
    // has quit.
    for (std::unique_ptr<ChildProcess>& handOver : handOvers_)
        ProcessReaper::endInBackground(std::move(handOver), 0);
    // Firefox quits in order on SIGTERM, as on its own Quit.
    ProcessReaper::endInBackground(std::move(process_), kQuitGraceMs, SIGTERM, std::move(profile_));
}

void FirefoxBrowser::holdUntilEnded(std::shared_ptr<void> profile) {
    profile_ = std::move(profile);
}

pid_t FirefoxBrowser::processId() const {
    return process_ && !closed_ ? process_->pid() : -1;
}

std::optional<bool> FirefoxBrowser::visible() {
    if (closed_)
        return std::nullopt;
    return shown_;
}

bool FirefoxBrowser::canHide() const {
    return WindowHider::canHideIn(launch_.display);
}

void FirefoxBrowser::whenEnded(std::function<void()> ended) {
    connect(this, &FirefoxBrowser::closed, this, std::move(ended));
}

bool FirefoxBrowser::setVisible(bool shown) {
    if (closed_)
        return false;
    if (!shown && !canHide())
        return true; // it stays in view
    shown_ = shown;
    if (windows_)
        windows_->setShown(shown);
    return true;
}

bool FirefoxBrowser::navigate(const QString& address) {
    if (closed_)
        return false;
    if (!process_)
        return startWith(address);
    if (windowSeen_)
        handOver(address);
    else
        waiting_ = address; // the latest one wins
    return true;
}

bool FirefoxBrowser::startWith(const QString& address) {
    process_ = std::make_unique<ChildProcess>();
    if (!process_->start(launch_.program, firefoxArguments(launch_.profileDir, address),
                         launch_.environment)) {
        markClosed();
        return false;
    }
    if (process_->exitFd() >= 0) {
        processExit_ = new QSocketNotifier(process_->exitFd(), QSocketNotifier::Read, this);
        connect(processExit_, &QSocketNotifier::activated, this, [this] {
            if (process_->hasExited())
                markClosed();
        });
    }
    windows_ = new WindowHider(launch_.display, process_->pid(), this);
    connect(windows_, &WindowHider::windowAppeared, this, &FirefoxBrowser::onWindowAppeared);
    if (!windows_->seesWindows()) {
        // Nothing tells us of its window: hand over once it has surely started.
        windowWait_ = new QTimer(this);
        windowWait_->setSingleShot(true);
        connect(windowWait_, &QTimer::timeout, this, &FirefoxBrowser::onWindowAppeared);
        windowWait_->start(kNoWindowWaitMs);
    }
    return true;
}

void FirefoxBrowser::onWindowAppeared() {
    if (windowSeen_ || closed_)
        return;
    windowSeen_ = true;
    if (windowWait_)
        windowWait_->stop();
    // The address given as it started is loading; a later one follows it.
    if (!waiting_.isEmpty())
        handOver(std::exchange(waiting_, QString()));
    emit windowShownUp();
}

void FirefoxBrowser::handOver(const QString& address) {
    auto handOver = std::make_unique<ChildProcess>();
    if (!handOver->start(launch_.program, firefoxArguments(launch_.profileDir, address),
                         launch_.environment))
        return;
    // Ended at the limit, or reaped once it has quit.
    auto* limit = new QTimer(this);
    limit->setSingleShot(true);
    ChildProcess* started = handOver.get();
    connect(limit, &QTimer::timeout, this, [this, started, limit] { endHandOver(started, limit); });
    if (started->exitFd() >= 0) {
        auto* exited = new QSocketNotifier(started->exitFd(), QSocketNotifier::Read, limit);
        connect(exited, &QSocketNotifier::activated, this,
                [this, started, limit] { endHandOver(started, limit); });
    }
    handOvers_.push_back(std::move(handOver));
    limit->start(kHandOverLimitMs);
}

void FirefoxBrowser::endHandOver(ChildProcess* handOver, QTimer* limit) {
    // Disabled before the descriptor it watches is closed.
    for (QSocketNotifier* notifier : limit->findChildren<QSocketNotifier*>())
        notifier->setEnabled(false);
    limit->stop();
    limit->deleteLater();
    const auto found = std::find_if(handOvers_.begin(), handOvers_.end(),
                                    [&](const auto& h) { return h.get() == handOver; });
    if (found == handOvers_.end())
        return;
    std::unique_ptr<ChildProcess> ended = std::move(*found);
    handOvers_.erase(found);
    ProcessReaper::endInBackground(std::move(ended), 0);
}

void FirefoxBrowser::markClosed() {
    if (closed_)
        return;
    closed_ = true;
    if (processExit_)
        processExit_->setEnabled(false);
    if (process_)
        process_->finish(0); // reaps it and ends what it left
    emit closed();
}
