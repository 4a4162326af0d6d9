#pragma once

// What the browser processes have in common: a command line and environment
// made before the child starts, a look at the child that does not reap it,
// a bounded wait for its end, and the end of its whole process group.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <sys/types.h>
#include <vector>

namespace child_process {

// A program's command line or environment, with the null-terminated
// pointer array exec wants; the pointers stay valid while this lives.
class CStrings {
public:
    explicit CStrings(std::vector<QByteArray> items);
    CStrings(const CStrings&) = delete;
    CStrings& operator=(const CStrings&) = delete;
    char* const* data() { return pointers_.data(); }

private:
    std::vector<QByteArray> items_;
    std::vector<char*> pointers_;
};

// `program` followed by `arguments`, in the system's encoding.
std::vector<QByteArray> commandLine(const QString& program, const QStringList& arguments);

// Our environment with each "NAME=value" of `changes` added or put in place
// of the variable of that name.
std::vector<QByteArray> environmentWith(const QStringList& changes);

enum class State { Running, Exited, Gone };

// Looks at our child `pid` without reaping it, so its id stays reserved for
// us: Gone when someone else reaped it.
State stateOf(pid_t pid);

// A close-on-exec process descriptor of our unreaped child, readable once it
// has ended; -1 where the system has none (before Linux 5.3).
int openExitFd(pid_t pid);

// Waits up to `graceMs` for the child to end, woken by `exitFd` the moment it
// does where there is one.
void waitForExit(pid_t pid, int exitFd, int graceMs);

// Closes `exitFd`; kills what is left of the child's process group while the
// leader is still unreaped (its id cannot have been reused then) and reaps
// it. A child someone else reaped is left alone. Both are -1 afterwards.
void killGroupAndReap(pid_t& pid, int& exitFd);

} // namespace child_process
