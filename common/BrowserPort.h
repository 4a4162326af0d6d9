#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

// The external browser window the site rotation drives.
class Browser {
public:
    virtual ~Browser() = default;
    // Whether the window is shown; nothing once the browser no longer answers
    // (for example after the user closed its window).
    virtual std::optional<bool> visible() = 0;
    // Shows or hides the window; false when the call failed.
    virtual bool setVisible(bool shown) = 0;
    // Sends the window to `address`; false when the call failed.
    virtual bool navigate(const QString& address) = 0;
    // False where a hidden window could not be shown again (a native window
    // on a Wayland desktop that cannot bring a minimized window back).
    virtual bool canHide() const { return true; }
    // Has `ended` called once the browser has ended for good (the user closed
    // its window); never where that cannot be told.
    virtual void whenEnded(std::function<void()> ended) { (void)ended; }
};

// Creates the external browser on first use.
class BrowserFactory {
public:
    virtual ~BrowserFactory() = default;
    // A new, hidden browser; nullptr when none could be created.
    virtual std::unique_ptr<Browser> create() = 0;
    // Whether a browser is there to be created: a quick look, nothing started.
    virtual bool canCreate() { return true; }
    // The name the user knows the browser by that create() makes (the last
    // one it made, else the one it would try first); "" when unknown.
    virtual QString browserName() { return QString(); }
};
