#pragma once

#include "common/TimerDialogPort.h"
#include "common/TimerPort.h"

#include <QString>

// What SetUpTimer needs of the run. Any call may throw a std::exception to
// report that the step failed.
class ScheduleHost {
public:
    virtual ~ScheduleHost() = default;
    // The one set-up dialog of the run (created on first use, then kept).
    virtual TimerDialogPort& timerDialog() = 0;
    // The Start/Stop toggle, as if cbStart had been clicked.
    virtual void cbStart_Click() = 0;
    // Sets the tooltip of cbStart.
    virtual void setStartToolTip(const QString& tip) = 0;
    // Shows Support/start.html in the embedded pane.
    virtual void showStartPage() = 0;
    // The schedule's timer tmTimer (1000 ms).
    virtual TimerPort& tmTimer() = 0;
};
