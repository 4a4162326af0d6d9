#include "platform/chromium/ChromiumReaper.h"

#include "platform/chromium/ChromiumProcess.h"
#include "platform/profile/ScratchProfile.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

void ChromiumReaper::endInBackground(std::unique_ptr<ChromiumProcess> process,
                                     std::unique_ptr<ScratchProfile> profile, int graceMs) {
    if (!process)
        return;
    process->closePipes(); // the browser quits when its pipe closes
    if (process->hasExited())
        return; // reaped just now; the profile goes with `profile`
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        // No event loop to wait in: end it here.
        process->finish(graceMs);
        return;
    }
    new ChromiumReaper(std::move(process), std::move(profile), graceMs, app);
}

ChromiumReaper::ChromiumReaper(std::unique_ptr<ChromiumProcess> process,
                               std::unique_ptr<ScratchProfile> profile, int graceMs,
                               QObject* parent)
    : QObject(parent), profile_(std::move(profile)), process_(std::move(process)),
      deadline_(graceMs) {
    if (process_->exitFd() >= 0) {
        auto* exited = new QSocketNotifier(process_->exitFd(), QSocketNotifier::Read, this);
        connect(exited, &QSocketNotifier::activated, this, [this, exited] {
            exited->setEnabled(false);
            finishNow();
        });
    }
    QTimer::singleShot(graceMs, this, &ChromiumReaper::finishNow);
}

ChromiumReaper::~ChromiumReaper() {
    // Only at the application's end: the rest of the grace is waited out here.
    if (process_)
        process_->finish(static_cast<int>(deadline_.remainingTime()));
}

void ChromiumReaper::finishNow() {
    if (!process_)
        return;
    // Disabled before the descriptor it watches closes.
    for (QSocketNotifier* notifier : findChildren<QSocketNotifier*>())
        notifier->setEnabled(false);
    process_->finish(0);
    process_.reset();
    profile_.reset();
    deleteLater();
}
