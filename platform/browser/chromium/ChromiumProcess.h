#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <sys/types.h>

class ChildProcess;

// A browser process started with its DevTools pipe: it reads commands on its
// fd 3 and writes replies on its fd 4. Our two ends are close-on-exec, and no
// other descriptor of ours reaches the browser. The process itself is a
// ChildProcess (a group of its own, ended with us). No event loop needed.
class ChromiumProcess {
public:
    ChromiumProcess();
    ChromiumProcess(const ChromiumProcess&) = delete;
    ChromiumProcess& operator=(const ChromiumProcess&) = delete;
    // Ends the process the way finish() does.
    ~ChromiumProcess();

    // Starts `program` with `arguments` and our environment, with each
    // "NAME=value" of `environment` added or put in place of ours; false when
    // it could not be started.
    bool start(const QString& program, const QStringList& arguments,
               const QStringList& environment = {});

    pid_t pid() const;
    int commandFd() const { return commandFd_; } // we write, the browser reads
    int replyFd() const { return replyFd_; }     // the browser writes, we read
    // Becomes readable when the process has ended; -1 where the system has no
    // process descriptors (before Linux 5.3) or once the process is reaped.
    int exitFd() const;

    // Whether the process has ended (it is then reaped at once).
    bool hasExited();
    // Closes our write end, drops the read end.
    void closePipes();
    // Closes the pipes so the browser quits, waits up to `graceMs` for it,
    // then kills its whole process group and reaps it. Leaves no zombie.
    // Blocks for as long as the browser takes, at most `graceMs`.
    void finish(int graceMs);
    // Closes the pipes and hands over the process, to be ended elsewhere.
    std::unique_ptr<ChildProcess> release();

private:
    std::unique_ptr<ChildProcess> child_;
    int commandFd_ = -1;
    int replyFd_ = -1;
};
