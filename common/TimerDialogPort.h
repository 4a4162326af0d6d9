#pragma once

// The timer set-up dialog (dlgTimer) as the schedule sees it. The caller writes
// Period and Work, shows it, and reads them back only when IsOk is true.
class TimerDialogPort {
public:
    virtual ~TimerDialogPort() = default;
    // Pause time in minutes; writing it also fills the pause field.
    virtual double Period() const = 0;
    virtual void setPeriod(double minutes) = 0;
    // Work time in minutes; writing it also fills the work field.
    virtual double Work() const = 0;
    virtual void setWork(double minutes) = 0;
    // Shows the dialog modally and returns when it has closed.
    virtual void showModal() = 0;
    // True only when the dialog was closed with its Start button.
    virtual bool IsOk() const = 0;
};
