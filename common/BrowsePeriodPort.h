#pragma once

// The site rotation as the mover reaches it: a bounce of the cursor restarts
// the rotation's current period by this call, never by writing the
// rotation's state itself.
class BrowsePeriodPort {
public:
    virtual ~BrowsePeriodPort() = default;
    // The current site gets its whole browse time from now on.
    virtual void restartPeriod() = 0;
};
