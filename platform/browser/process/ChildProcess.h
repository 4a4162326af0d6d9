#pragma once

#include <QString>
#include <QStringList>
#include <sys/types.h>
#include <vector>

// A process started for the browser, the one way every such process starts.
// It leads a process group of its own, so what it starts can be ended with
// it; the kernel kills it when the thread that started it dies, however we
// die, so nothing of ours outlives us; it gets /dev/null for its standard
// descriptors and, of ours, only the descriptors it is handed. Its end is
// seen through a process descriptor, without reaping it, so its id names it
// and no other process until we reap it here. Linux only. Start it from a
// thread that lives as long as the process should (the main thread).
class ChildProcess {
public:
    // A descriptor of ours that the child gets as `childFd`.
    struct Handed {
        int ourFd;
        int childFd;
    };

    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Ends the process the way finish(0) does.
    ~ChildProcess();

    // Starts `program` (a path) with `arguments` and our environment, each
    // "NAME=value" of `environment` added or put in place of ours, and the
    // descriptors `handed`; false when it could not be started (no such
    // program, or it could not run).
    bool start(const QString& program, const QStringList& arguments,
               const QStringList& environment = {}, const std::vector<Handed>& handed = {});

    // The process id while the process is ours to signal, else -1.
    pid_t pid() const { return pid_; }
    // Becomes readable once the process has ended; -1 where the system has no
    // process descriptors (before Linux 5.3) or once the process is reaped.
    int exitFd() const { return exitFd_; }

    // Whether the process has ended; it is then reaped, and what is left of
    // its group killed.
    bool hasExited();
    // Sends `signal` to the process alone while it is not reaped.
    void signal(int signal);
    // Kills its whole group while the process is not reaped; does not wait.
    void killGroup();
    // Waits up to `graceMs` for the process to end, then kills its whole
    // group and reaps it. Blocks for at most `graceMs` and the kill.
    void finish(int graceMs);

private:
    void killGroupAndReap();

    pid_t pid_ = -1;
    int exitFd_ = -1;
};
