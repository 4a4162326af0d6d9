#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <memory>

class ChildProcess;
class QSocketNotifier;
class QTimer;

// Ends a process we no longer use without making the event loop wait: it is
// sent `quitSignal` (none for 0), gets `graceMs` to end on its own, and then
// its process group is killed; either way it is reaped, and only then is
// `heldUntilEnded` (the profile it ran on, its lock) let go. What is still
// ending when the application object goes away, after the windows have
// gone, is finished then, so nothing of ours outlives us.
class ProcessReaper : public QObject {
    Q_OBJECT
public:
    static void endInBackground(std::unique_ptr<ChildProcess> process, int graceMs,
                                int quitSignal = 0, std::shared_ptr<void> heldUntilEnded = {});
    ~ProcessReaper() override;

private:
    ProcessReaper(std::unique_ptr<ChildProcess> process, int graceMs,
                  std::shared_ptr<void> heldUntilEnded, QObject* parent);
    void killNow();
    void reapIfEnded();

    std::shared_ptr<void> held_; // let go after the process has ended
    std::unique_ptr<ChildProcess> process_;
    QSocketNotifier* exited_ = nullptr;
    QTimer* poll_ = nullptr; // where there is no process descriptor
    QDeadlineTimer deadline_;
};
