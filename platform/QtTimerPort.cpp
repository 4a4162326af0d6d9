/*
 * Forwards the timer port's calls to a QTimer; with a null timer they do nothing and isActive()
 * answers false.
 */
#include "platform/QtTimerPort.h"

QtTimerPort::QtTimerPort(QTimer* timer, Qt::TimerType type) : timer_(timer) {
    if (timer_)
        timer_->setTimerType(type);
}

bool QtTimerPort::isActive() const {
    return timer_ && timer_->isActive();
}

void QtTimerPort::start() {
    if (timer_)
        timer_->start();
}

void QtTimerPort::stop() {
    if (timer_)
        timer_->stop();
}

void QtTimerPort::setInterval(int ms) {
    if (timer_)
        timer_->setInterval(ms);
}
