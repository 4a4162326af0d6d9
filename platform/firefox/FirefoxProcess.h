#pragma once

#include <QString>
#include <QStringList>
#include <sys/types.h>

// A Firefox process of ours. It leads a process group of its own, so what it
// starts (its content processes) can be ended with it, and the kernel kills
// it if we die before we could end it, however we die, so no browser of
// ours outlives us. A process descriptor lets an event loop see it end
// without polling. Linux only.
class FirefoxProcess {
public:
    FirefoxProcess() = default;
    FirefoxProcess(const FirefoxProcess&) = delete;
    FirefoxProcess& operator=(const FirefoxProcess&) = delete;
    // Ends the process the way finish() does.
    ~FirefoxProcess();

    // Starts `program` with `arguments` and our environment with each
    // "NAME=value" of `environment` put in place; false when it could not
    // be started (the program was not found or could not run).
    bool start(const QString& program, const QStringList& arguments,
               const QStringList& environment);

    pid_t pid() const { return pid_; }
    // Readable once the process has ended; -1 once it is reaped.
    int exitFd() const { return exitFd_; }
    // Whether the process has ended; it is then reaped with what it left.
    bool hasExited();
    // Asks the browser to quit, gives it up to `graceMs`, then kills its
    // whole process group and reaps it. Blocks for at most `graceMs`.
    void finish(int graceMs);

private:
    void killGroupAndReap();

    pid_t pid_ = -1;
    int exitFd_ = -1;
};
