/*
 * Creates the one helper that the display's route calls for, passes show and hide requests to it
 * and its windowAppeared signal on; the Wayland route creates none.
 */
#include "platform/browser/windows/WindowHider.h"

#include "platform/browser/windows/SwayWindows.h"
#include "platform/browser/windows/X11Windows.h"

WindowHider::WindowHider(const BrowserDisplay& display, pid_t pid, QObject* parent)
    : QObject(parent), display_(display) {
    switch (display_.route) {
    case BrowserDisplay::Route::X11:
        x11_ = new X11Windows(pid, this);
        connect(x11_, &X11Windows::windowAppeared, this, &WindowHider::windowAppeared);
        break;
    case BrowserDisplay::Route::Sway:
        sway_ = new SwayWindows(display_.swaySocket, pid, this);
        connect(sway_, &SwayWindows::windowAppeared, this, &WindowHider::windowAppeared);
        break;
    case BrowserDisplay::Route::Wayland:
        break; // nothing of the window can be seen from outside
    }
}

bool WindowHider::seesWindows() const {
    // A sway helper counts even after its socket has closed, an X11 one only while connected.
    return (x11_ && x11_->isConnected()) || sway_;
}

void WindowHider::setShown(bool shown) {
    // Only hiding can be refused here; a request to show goes through.
    if (!shown && !canHide())
        return;
    if (x11_)
        x11_->setShown(shown);
    if (sway_)
        sway_->setShown(shown);
}
