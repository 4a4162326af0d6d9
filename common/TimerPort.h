#pragma once

// One of the run's timers, as the logic sees it.
class TimerPort {
public:
    virtual ~TimerPort() = default;
    // True while the timer is switched on.
    virtual bool isActive() const = 0;
    // Switches it on; its period starts now.
    virtual void start() = 0;
    // Switches it off.
    virtual void stop() = 0;
    // Sets the period in milliseconds.
    virtual void setInterval(int ms) = 0;
};
