#include "platform/browser/process/ProcessReaper.h"

#include "platform/browser/process/ChildProcess.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

namespace {
// How often a process is looked at where no descriptor tells of its end.
constexpr int kPollMs = 20;
} // namespace

void ProcessReaper::endInBackground(std::unique_ptr<ChildProcess> process, int graceMs,
                                    int quitSignal, std::shared_ptr<void> heldUntilEnded) {
    if (!process || process->hasExited())
        return; // reaped just now; what it held goes with `heldUntilEnded`
    if (quitSignal)
        process->signal(quitSignal);
    if (graceMs <= 0)
        process->killGroup();
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        // No event loop to wait in: end it here.
        process->finish(graceMs);
        return;
    }
    new ProcessReaper(std::move(process), graceMs, std::move(heldUntilEnded), app);
}

ProcessReaper::ProcessReaper(std::unique_ptr<ChildProcess> process, int graceMs,
                             std::shared_ptr<void> heldUntilEnded, QObject* parent)
    : QObject(parent), held_(std::move(heldUntilEnded)), process_(std::move(process)),
      deadline_(std::max(graceMs, 0)) {
    if (process_->exitFd() >= 0) {
        exited_ = new QSocketNotifier(process_->exitFd(), QSocketNotifier::Read, this);
        connect(exited_, &QSocketNotifier::activated, this, &ProcessReaper::reapIfEnded);
    } else {
        poll_ = new QTimer(this);
        connect(poll_, &QTimer::timeout, this, &ProcessReaper::reapIfEnded);
        poll_->start(kPollMs);
    }
    if (graceMs > 0)
        QTimer::singleShot(graceMs, this, &ProcessReaper::killNow);
}

ProcessReaper::~ProcessReaper() {
    // Only at the application's end: the rest of the grace is waited out here.
    if (exited_)
        exited_->setEnabled(false);
    if (process_)
        process_->finish(static_cast<int>(deadline_.remainingTime()));
}

void ProcessReaper::killNow() {
    // Its end, a moment later, is seen as any other.
    if (process_)
        process_->killGroup();
}

void ProcessReaper::reapIfEnded() {
    if (!process_)
        return;
    // Disabled before the descriptor it watches is closed with the reaping.
    if (exited_)
        exited_->setEnabled(false);
    if (!process_->hasExited()) {
        if (exited_)
            exited_->setEnabled(true);
        return;
    }
    if (poll_)
        poll_->stop();
    process_.reset();
    held_.reset();
    deleteLater();
}
