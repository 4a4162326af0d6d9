#pragma once

#include <QObject>
#include <sys/types.h>

class QSocketNotifier;
struct xcb_connection_t;

// Watches the top-level windows of one process that the window manager
// manages on the X server at $DISPLAY: its client list (_NET_CLIENT_LIST),
// each window's owner read from _NET_WM_PID. A minimized window is still
// managed; a closed or destroyed one is not. Once the process has had a
// window and has none left, allGone() is emitted, once. Over a connection of
// its own, woken by the server's notes of the list changing; nothing is
// polled. Where there is no X server or the window manager keeps no such
// list, nothing is ever reported.
class X11ClientWindows final : public QObject {
    Q_OBJECT
public:
    explicit X11ClientWindows(pid_t pid, QObject* parent = nullptr);
    ~X11ClientWindows() override;
    X11ClientWindows(const X11ClientWindows&) = delete;
    X11ClientWindows& operator=(const X11ClientWindows&) = delete;

    // How many windows of the process are managed now, as last read.
    int count() const { return count_; }

signals:
    void allGone();

private:
    void readEvents();
    void recount();
    void stop();

    pid_t pid_;
    xcb_connection_t* connection_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
    unsigned root_ = 0;
    unsigned clientList_ = 0;
    unsigned wmPid_ = 0;
    int count_ = 0;
    bool hadWindows_ = false;
};
