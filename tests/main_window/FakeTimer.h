/*
 * Keeps a timer's state in plain fields and logs each command in call order, so a test can check
 * both the outcome and the sequence; isActive() adds no entry.
 */
#pragma once

#include "common/TimerPort.h"

#include <QStringList>

// Records what the logic does with a timer.
class FakeTimer : public TimerPort {
public:
    bool active = false;
    int interval = 0;
    QStringList calls;
    bool isActive() const override { return active; }
    void start() override {
        active = true;
        calls << QStringLiteral("start");
    }
    void stop() override {
        active = false;
        calls << QStringLiteral("stop");
    }
    void setInterval(int ms) override {
        interval = ms;
        calls << QStringLiteral("interval %1").arg(ms);
    }
};
