#pragma once

#include "common/TimerPort.h"

#include <QPointer>
#include <QTimer>

// One of the main window's QTimers handed to the logic. The timer type is set
// here: the mover's 100-ms tick needs a precise timer, or Qt lets it slip by
// up to 5 %.
class QtTimerControl final : public TimerPort {
public:
    explicit QtTimerControl(QTimer* timer, Qt::TimerType type = Qt::PreciseTimer);

    bool isActive() const override;
    void start() override;
    void stop() override;
    void setInterval(int ms) override;

private:
    QPointer<QTimer> timer_;
};
