#pragma once

#include <QProcessEnvironment>

// Through XWayland the program takes its pointer and keyboard input from the
// X core protocol rather than from XInput 2. Qt's X11 plug-in (seen with
// Qt 6.8 on a fresh XWayland of mutter 48) follows a missing master device
// and crashes when XWayland adds an input device while the program runs, as
// it does when the desktop's first remote-control session brings a new seat
// capability. The program's window needs nothing of XInput 2 (no touch,
// tablet or smooth scrolling), and the pointer it moves is moved by the
// desktop's own means in such a session, never through X.

// Whether a program started with `environment` should ask Qt for core input:
// in a Wayland session, where Qt may run it through XWayland, unless the user
// chose otherwise.
bool wantsCoreInputOnXWayland(const QProcessEnvironment& environment);

// Asks Qt for core input while the application object is made, where the
// environment wants it, and takes the request back afterwards, so the
// programs this one starts inherit nothing of it.
class CoreInputOnXWayland {
public:
    CoreInputOnXWayland();
    // Call once the application object exists.
    void release();
    ~CoreInputOnXWayland() { release(); }
    CoreInputOnXWayland(const CoreInputOnXWayland&) = delete;
    CoreInputOnXWayland& operator=(const CoreInputOnXWayland&) = delete;

private:
    bool set_ = false;
};
