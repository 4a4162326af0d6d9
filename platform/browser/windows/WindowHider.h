#pragma once

#include "platform/browser/windows/BrowserDisplay.h"

#include <QObject>
#include <sys/types.h>

class SwayWindows;
class X11Windows;

// Hides and shows the windows of a browser's process, for every browser
// family alike, the way the session allows (see BrowserDisplay): through the
// X window manager (minimized, and restored beside the program's own window),
// through sway's IPC (scratchpad and back), or not at all where a hidden
// window could not be shown again; the window then stays in view.
class WindowHider final : public QObject {
    Q_OBJECT
public:
    WindowHider(const BrowserDisplay& display, pid_t pid, QObject* parent = nullptr);

    // False where a hidden window could not be shown again.
    static bool canHideIn(const BrowserDisplay& display) { return !display.keepsShown; }
    bool canHide() const { return canHideIn(display_); }
    // Whether the process's windows are seen and handled here; where they are
    // not (no X server to reach), hiding is left to the browser itself.
    bool seesWindows() const;
    // Puts the process's windows, and any it maps later, in that state. A
    // hide where canHide() is false does nothing.
    void setShown(bool shown);

signals:
    // The process's first window is there.
    void windowAppeared();

private:
    BrowserDisplay display_;
    X11Windows* x11_ = nullptr;
    SwayWindows* sway_ = nullptr;
};
