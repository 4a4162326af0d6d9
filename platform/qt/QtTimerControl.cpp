/*
 * Passes timer calls on to a QTimer it does not own; once that timer is destroyed, the QPointer is
 * null and calls do nothing.
 */
#include "platform/qt/QtTimerControl.h"

QtTimerControl::QtTimerControl(QTimer* timer, Qt::TimerType type) : timer_(timer) {
    if (timer_)
        timer_->setTimerType(type);
}

bool QtTimerControl::isActive() const {
    return timer_ && timer_->isActive();
}

void QtTimerControl::start() {
    if (timer_)
        timer_->start();
}

void QtTimerControl::stop() {
    if (timer_)
        timer_->stop();
}

void QtTimerControl::setInterval(int ms) {
    if (timer_)
        timer_->setInterval(ms);
}
