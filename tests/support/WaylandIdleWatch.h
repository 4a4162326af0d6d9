#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QSocketNotifier>
#include <QString>
#include <memory>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct ext_idle_notifier_v1;
struct ext_idle_notification_v1;

// The compositor's own verdict on the seat's idleness (the ext-idle-notify
// protocol, which KWin offers): over a Wayland connection of its own, it logs
// when the seat has had no input for `timeoutMs`, and when input comes again.
class WaylandIdleWatch {
public:
    struct Change {
        qint64 ms; // since the watch began
        bool idle; // true: went idle; false: input again
    };

    WaylandIdleWatch(const QString& socket, int timeoutMs);
    ~WaylandIdleWatch();
    WaylandIdleWatch(const WaylandIdleWatch&) = delete;
    WaylandIdleWatch& operator=(const WaylandIdleWatch&) = delete;

    // False where the compositor does not offer the protocol.
    bool ok() const { return notification_ != nullptr; }
    // What the compositor told so far (read as the event loop runs).
    const QList<Change>& changes() const { return changes_; }
    bool idleNow() const { return !changes_.isEmpty() && changes_.last().idle; }
    int idledSince(qint64 ms) const;
    qint64 elapsed() const { return clock_.elapsed(); }

    static void onGlobal(void* data, wl_registry* registry, unsigned name, const char* interface,
                         unsigned version);
    static void onGlobalRemove(void*, wl_registry*, unsigned) {}
    static void onIdled(void* data, ext_idle_notification_v1*);
    static void onResumed(void* data, ext_idle_notification_v1*);

private:
    void read();

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    ext_idle_notifier_v1* notifier_ = nullptr;
    ext_idle_notification_v1* notification_ = nullptr;
    std::unique_ptr<QSocketNotifier> incoming_;
    QElapsedTimer clock_;
    QList<Change> changes_;
};
