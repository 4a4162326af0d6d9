#include "platform/firefox/FirefoxBrowser.h"

#include "platform/display/WindowHider.h"
#include "platform/firefox/FirefoxLaunch.h"
#include "platform/firefox/FirefoxProcess.h"
#include "platform/profile/ScratchProfile.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <QTimer>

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
    for (QProcess* handOver : std::as_const(handOvers_)) {
        handOver->disconnect(this);
        handOver->kill();
        handOver->waitForFinished(1000);
    }
    if (process_)
        process_->finish(kQuitGraceMs);
}

void FirefoxBrowser::keepScratchProfile(std::unique_ptr<ScratchProfile> profile) {
    scratchProfile_ = std::move(profile);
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
    process_ = std::make_unique<FirefoxProcess>();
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
    auto* handOver = new QProcess(this);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& entry : std::as_const(launch_.environment)) {
        const qsizetype equals = entry.indexOf(u'=');
        environment.insert(entry.left(equals), entry.mid(equals + 1));
    }
    handOver->setProcessEnvironment(environment);
    handOver->setStandardOutputFile(QProcess::nullDevice());
    handOver->setStandardErrorFile(QProcess::nullDevice());
    handOver->setStandardInputFile(QProcess::nullDevice());
    handOvers_ << handOver;
    auto* limit = new QTimer(handOver);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, handOver, [handOver] { handOver->kill(); });
    connect(handOver, &QProcess::finished, this, [this, handOver] {
        handOvers_.removeAll(handOver);
        handOver->deleteLater();
    });
    connect(handOver, &QProcess::errorOccurred, this, [this, handOver](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart)
            return;
        handOvers_.removeAll(handOver);
        handOver->deleteLater();
    });
    handOver->start(launch_.program, firefoxArguments(launch_.profileDir, address));
    limit->start(kHandOverLimitMs);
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
