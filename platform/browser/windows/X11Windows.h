#pragma once

#include <QObject>
#include <QRect>
#include <cstdint>
#include <optional>
#include <sys/types.h>
#include <vector>

struct xcb_connection_t;
class QSocketNotifier;

// Hides and shows the top-level windows of one process on the X server named
// by $DISPLAY, through the window manager as a user would: hidden means
// minimized (iconified, as ICCCM asks), shown means restored and activated
// (as EWMH asks). A shown window is placed beside the program's own window,
// so that window stays in view and its controls in reach. Windows are told
// apart by the process id their owner sets on them (_NET_WM_PID); one the
// process maps later is put in the state last asked for as soon as the
// window manager lists it. Nothing is polled: the window manager's list of
// windows is watched on a connection of our own.
class X11Windows final : public QObject {
    Q_OBJECT
public:
    explicit X11Windows(pid_t pid, QObject* parent = nullptr);
    ~X11Windows() override;
    X11Windows(const X11Windows&) = delete;
    X11Windows& operator=(const X11Windows&) = delete;

    bool isConnected() const { return connection_ != nullptr; }
    void setShown(bool shown);
    // Moves the process's windows beside the program's own window, as a
    // shown one is; for windows the process itself restores.
    void placeBesideOurs();
    // The process's windows the window manager lists now.
    std::vector<std::uint32_t> windows();

    // Where a window of `size`'s frame goes in `workArea` so as to leave
    // `keepClear` (the frame of our own window) in view: the largest of the
    // four strips around it; nothing when no strip is worth a window.
    static std::optional<QRect> placeBeside(const QRect& workArea, const QRect& keepClear);

signals:
    // A window of the process was listed for the first time.
    void windowAppeared();

private:
    std::uint32_t atom(const char* name);
    std::vector<std::uint32_t> clientList();
    std::optional<std::uint32_t> cardinal(std::uint32_t window, std::uint32_t property);
    std::vector<std::uint32_t> cardinals(std::uint32_t window, std::uint32_t property);
    void readEvents();
    void rescan();
    void apply(std::uint32_t window, bool shown);
    void placeBesideOurWindow(std::uint32_t window);
    std::optional<QRect> frameOf(std::uint32_t window);
    void sendToRoot(std::uint32_t window, std::uint32_t type, const std::uint32_t (&data)[5]);

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    pid_t pid_;
    QSocketNotifier* notifier_ = nullptr;
    std::vector<std::uint32_t> known_; // the process's windows seen so far
    std::optional<bool> shown_;
};
