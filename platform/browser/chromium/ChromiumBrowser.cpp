#include "platform/browser/chromium/ChromiumBrowser.h"

#include "platform/browser/chromium/DevToolsPipe.h"
#include "platform/browser/process/ChildProcess.h"
#include "platform/browser/process/ProcessReaper.h"
#include "platform/browser/windows/WindowHider.h"
#include "platform/browser/windows/X11ClientWindows.h"

#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace {
// The protocol's error code for a session that no longer exists.
constexpr int kNoSuchSession = -32001;

// Commands kept while the browser has not attached yet; a browser that never
// answers must not make the queue grow for the whole run.
constexpr std::size_t kMaxQueued = 64;
// How long a browser gets to quit on its own before what is left of it is
// ended: once its pipe has closed, and once we no longer need it.
constexpr int kQuitGraceMs = 3000;
constexpr int kDestroyGraceMs = 2000;
constexpr int kPageEnableWaitMs = 2000;

// The address as the browser's address bar would take it: one without a
// scheme (www.example.com) gets http://.
QString navigableUrl(const QString& address) {
    const QUrl url = QUrl::fromUserInput(address);
    return url.isValid() ? url.toString(QUrl::FullyEncoded) : address;
}

} // namespace

ChromiumBrowser::ChromiumBrowser(std::unique_ptr<ChromiumProcess> process, QObject* parent)
    : QObject(parent), process_(std::move(process)) {
    pipe_ = new DevToolsPipe(process_->commandFd(), process_->replyFd(), this);
    connect(pipe_, &DevToolsPipe::messageReceived, this, &ChromiumBrowser::onMessage);
    connect(pipe_, &DevToolsPipe::closed, this, &ChromiumBrowser::markClosed);
    // The process may end while its pipe stays open (something it started
    // holds the other end): the process descriptor tells.
    if (process_->exitFd() >= 0) {
        processExit_ = new QSocketNotifier(process_->exitFd(), QSocketNotifier::Read, this);
        connect(processExit_, &QSocketNotifier::activated, this, &ChromiumBrowser::markClosed);
    }
    // Existing pages and every later one are announced as targetCreated.
    // Sent from the event loop, so a browser that is gone at once is
    // reported to whoever is listening by then.
    QTimer::singleShot(0, this, [this] {
        send(QStringLiteral("Target.setDiscoverTargets"), {{QStringLiteral("discover"), true}});
    });
}

ChromiumBrowser::~ChromiumBrowser() {
    pipe_->shutDown();
    endProcess(kDestroyGraceMs);
}

std::optional<bool> ChromiumBrowser::visible() {
    // Where the system has no process descriptors, this is where a process
    // that ended with its pipe still open is found out.
    if (phase_ != Phase::Closed && (!process_ || process_->hasExited()))
        markClosed();
    if (phase_ == Phase::Closed)
        return std::nullopt;
    return shown_;
}

bool ChromiumBrowser::canHide() const {
    return !windows_ || windows_->canHide();
}

void ChromiumBrowser::whenEnded(std::function<void()> ended) {
    connect(this, &ChromiumBrowser::closed, this, std::move(ended));
}

bool ChromiumBrowser::setVisible(bool shown) {
    if (phase_ == Phase::Closed)
        return false;
    if (!shown && !canHide())
        return true; // it stays in view
    shown_ = shown;
    perform({shown ? Command::Show : Command::Hide, {}});
    return phase_ != Phase::Closed;
}

bool ChromiumBrowser::navigate(const QString& address) {
    if (phase_ == Phase::Closed)
        return false;
    perform({Command::Navigate, navigableUrl(address)});
    return phase_ != Phase::Closed;
}

void ChromiumBrowser::holdUntilEnded(std::shared_ptr<void> profile) {
    profile_ = std::move(profile);
}

void ChromiumBrowser::hideAndShowIn(const BrowserDisplay& display) {
    if (phase_ == Phase::Closed || !process_ || windows_)
        return;
    windows_ = new WindowHider(display, process_->pid(), this);
    if (!windows_->canHide())
        shown_ = true;
}

void ChromiumBrowser::endWhenWindowsGone() {
    if (phase_ == Phase::Closed || !process_ || x11Windows_)
        return;
    x11Windows_ = new X11ClientWindows(process_->pid(), this);
    connect(x11Windows_, &X11ClientWindows::allGone, this, &ChromiumBrowser::markClosed);
}

pid_t ChromiumBrowser::processId() const {
    return process_ ? process_->pid() : -1;
}

void ChromiumBrowser::requestWindowState(std::function<void(const QString&)> done) {
    if (phase_ != Phase::Attached) {
        done(QString());
        return;
    }
    send(QStringLiteral("Browser.getWindowForTarget"), {{QStringLiteral("targetId"), targetId_}},
         [this, done](const QJsonObject& reply) {
             const QJsonValue window = reply.value("result").toObject().value("windowId");
             if (window.isUndefined()) {
                 done(QString());
                 return;
             }
             send(QStringLiteral("Browser.getWindowBounds"), {{QStringLiteral("windowId"), window}},
                  [done](const QJsonObject& bounds) {
                      done(bounds.value("result")
                               .toObject()
                               .value("bounds")
                               .toObject()
                               .value("windowState")
                               .toString());
                  });
         });
}

void ChromiumBrowser::send(const QString& method, const QJsonObject& params, ReplyHandler onReply,
                           bool inSession) {
    if (phase_ == Phase::Closed) {
        if (onReply)
            onReply({});
        return;
    }
    const int id = nextId_++;
    QJsonObject message{{QStringLiteral("id"), id},
                        {QStringLiteral("method"), method},
                        {QStringLiteral("params"), params}};
    if (inSession)
        message.insert(QStringLiteral("sessionId"), sessionId_);
    if (onReply)
        handlers_.emplace(id, std::move(onReply));
    pipe_->send(message);
}

void ChromiumBrowser::onMessage(const QJsonObject& message) {
    const QJsonValue id = message.value("id");
    if (!id.isUndefined()) {
        const auto found = handlers_.find(id.toInt());
        if (found == handlers_.end())
            return;
        ReplyHandler handler = std::move(found->second);
        handlers_.erase(found);
        handler(message);
        return;
    }
    onEvent(message.value("method").toString(), message.value("params").toObject(),
            message.value("sessionId").toString());
}

void ChromiumBrowser::onEvent(const QString& method, const QJsonObject& params,
                              const QString& sessionId) {
    if (method == QLatin1String("Target.targetCreated")) {
        const QJsonObject info = params.value("targetInfo").toObject();
        if (info.value("type").toString() != QLatin1String("page"))
            return;
        const QString target = info.value("targetId").toString();
        pageTargets_.insert(target);
        if (targetId_.isEmpty())
            attachTo(target);
    } else if (method == QLatin1String("Target.targetDestroyed")) {
        const QString target = params.value("targetId").toString();
        pageTargets_.remove(target);
        if (target == targetId_)
            lostTarget();
    } else if (method == QLatin1String("Target.detachedFromTarget")) {
        if (params.value("sessionId").toString() == sessionId_ && !sessionId_.isEmpty())
            lostTarget();
    } else if (method == QLatin1String("Page.loadEventFired")) {
        if (sessionId == sessionId_ && phase_ == Phase::Attached)
            emit pageLoaded();
    }
}

void ChromiumBrowser::attachTo(const QString& targetId) {
    targetId_ = targetId;
    send(QStringLiteral("Target.attachToTarget"),
         {{QStringLiteral("targetId"), targetId}, {QStringLiteral("flatten"), true}},
         [this, targetId](const QJsonObject& reply) {
             if (targetId != targetId_)
                 return; // that page went away meanwhile
             const QString session = reply.value("result").toObject().value("sessionId").toString();
             if (session.isEmpty()) {
                 pageTargets_.remove(targetId); // not tried again
                 lostTarget();
                 return;
             }
             onAttached(session);
         });
}

void ChromiumBrowser::onAttached(const QString& sessionId) {
    sessionId_ = sessionId;
    // Page events (the load of our own navigations) are switched on before
    // anything is sent to the page; a browser that does not confirm in time
    // gets the commands anyway.
    auto done = std::make_shared<bool>(false);
    auto ready = [this, sessionId, done] {
        if (*done || phase_ == Phase::Closed || sessionId != sessionId_)
            return;
        *done = true;
        phase_ = Phase::Attached;
        // Whatever was asked for while the browser started goes out in order.
        std::deque<Queued> waiting;
        waiting.swap(queue_);
        for (const Queued& item : waiting)
            perform(item);
        // A new browser counts as hidden until told otherwise.
        if (!visibilitySet_ && canHide())
            perform({Command::Hide, {}});
        emit attached();
    };
    send(
        QStringLiteral("Page.enable"), {}, [ready](const QJsonObject&) { ready(); }, true);
    QTimer::singleShot(kPageEnableWaitMs, this, ready);
}

void ChromiumBrowser::lostTarget() {
    if (phase_ == Phase::Closed)
        return;
    phase_ = Phase::Starting;
    targetId_.clear();
    sessionId_.clear();
    // Carry on with another page of the browser if it has one; otherwise the
    // next page it opens is taken up when announced.
    if (!pageTargets_.isEmpty())
        attachTo(*pageTargets_.cbegin());
}

void ChromiumBrowser::perform(const Queued& item) {
    if (phase_ == Phase::Closed)
        return;
    if (phase_ != Phase::Attached) {
        if (queue_.size() >= kMaxQueued)
            queue_.pop_front();
        queue_.push_back(item);
        return;
    }
    switch (item.command) {
    case Command::Navigate: {
        const QString session = sessionId_;
        send(
            QStringLiteral("Page.navigate"), {{QStringLiteral("url"), item.address}},
            [this, item, session](const QJsonObject& reply) {
                retryIfPageWentAway(reply, session != sessionId_, item);
            },
            true);
        break;
    }
    case Command::Show:
        visibilitySet_ = true;
        if (windows_ && windows_->seesWindows()) {
            windows_->setShown(true);
            send(QStringLiteral("Target.activateTarget"),
                 {{QStringLiteral("targetId"), targetId_}});
        } else {
            applyWindowState(item, QStringLiteral("normal"), true);
        }
        break;
    case Command::Hide:
        visibilitySet_ = true;
        if (windows_ && windows_->seesWindows())
            windows_->setShown(false);
        else
            applyWindowState(item, QStringLiteral("minimized"), false);
        break;
    }
}

// The user may close the page we drive just as a command goes out; the
// browser then answers with an error, and we learn only afterwards that the
// page is gone. Such a command is carried out again on the page we carry on
// with, so no site and no show or hide is lost.
void ChromiumBrowser::retryIfPageWentAway(const QJsonObject& reply, bool pageChanged,
                                          const Queued& item) {
    if (!reply.contains(QLatin1String("error")) || phase_ == Phase::Closed)
        return;
    if (pageChanged || phase_ != Phase::Attached) {
        perform(item);
        return;
    }
    // The browser already knows the page is gone, we do not yet: hold the
    // command for the page we attach to next.
    const QJsonObject error = reply.value("error").toObject();
    if (error.value("code").toInt() == kNoSuchSession ||
        error.value("message").toString().startsWith(QLatin1String("No target")))
        queue_.push_back(item);
}

void ChromiumBrowser::applyWindowState(const Queued& item, const QString& state, bool activate) {
    // The page's window is looked up each time: the user may have moved the
    // tab to another window. Browser-level replies come back in order, so a
    // hide followed by a show ends shown.
    const QString target = targetId_;
    send(QStringLiteral("Browser.getWindowForTarget"), {{QStringLiteral("targetId"), target}},
         [this, item, state, activate, target](const QJsonObject& reply) {
             const QJsonValue window = reply.value("result").toObject().value("windowId");
             if (window.isUndefined()) {
                 retryIfPageWentAway(reply, target != targetId_, item);
                 return;
             }
             send(
                 QStringLiteral("Browser.setWindowBounds"),
                 {{QStringLiteral("windowId"), window},
                  {QStringLiteral("bounds"), QJsonObject{{QStringLiteral("windowState"), state}}}});
             if (activate)
                 send(QStringLiteral("Target.activateTarget"),
                      {{QStringLiteral("targetId"), target}});
         });
}

void ChromiumBrowser::markClosed() {
    if (phase_ == Phase::Closed)
        return;
    phase_ = Phase::Closed;
    queue_.clear();
    pipe_->shutDown();
    if (windows_) {
        windows_->deleteLater();
        windows_ = nullptr;
    }
    if (x11Windows_) {
        x11Windows_->deleteLater();
        x11Windows_ = nullptr;
    }
    // A browser that quit is reaped at once; one that closed its pipe or was
    // dropped for what it sent gets a moment to quit before it is ended.
    endProcess(kQuitGraceMs);
    // Pending replies will never come.
    std::map<int, ReplyHandler> pending;
    pending.swap(handlers_);
    for (auto& [id, handler] : pending)
        handler({});
    emit closed();
}

void ChromiumBrowser::endProcess(int graceMs) {
    if (processExit_) {
        // Disabled before the descriptor it watches closes.
        processExit_->setEnabled(false);
        processExit_->deleteLater();
        processExit_ = nullptr;
    }
    // The browser quits when its pipe closes.
    if (process_)
        ProcessReaper::endInBackground(process_->release(), graceMs, 0, std::move(profile_));
    process_.reset();
}
