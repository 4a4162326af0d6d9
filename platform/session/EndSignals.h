#pragma once

#include <QObject>
#include <csignal>
#include <functional>

class QSocketNotifier;

// Turns the signals that end a session into a call on the event loop's
// thread: SIGTERM (logout, shut-down), SIGHUP (the terminal or the session
// went away) and SIGINT (Ctrl+C). The handler itself only writes the
// signal's number into a pipe; `onSignal` runs later, from the event loop,
// where anything may be done. Every such signal is reported, a second one
// during the shut-down too, so none kills the program half-way through its
// save. A signal the program was started with ignored (nohup, a shell's
// background job) stays ignored. One instance at a time; whatever handling
// was there before comes back when it goes.
class EndSignals final : public QObject {
    Q_OBJECT
public:
    explicit EndSignals(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
    ~EndSignals() override;
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // False when the pipe or a handler could not be set up.
    bool isActive() const { return active_; }

private:
    void readSignals();

    std::function<void(int)> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
    bool active_ = false;
    // Per end signal: what was there before, and whether ours took its place.
    struct sigaction before_[3] = {};
    bool installed_[3] = {};
};
