/*
 * Prepares the strings exec needs and sees a child through to its end. stateOf only peeks, so an
 * ended child stays a zombie and keeps its id; waitForExit builds on that, and killGroupAndReap is
 * the step that collects it. A grace wait therefore comes before killGroupAndReap, which must
 * still follow when the wait times out.
 */
#include "platform/unix/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace child_process {

CStrings::CStrings(std::vector<QByteArray> items) : items_(std::move(items)) {
    pointers_.reserve(items_.size() + 1);
    // These point into the buffers of items_, which must not change from here on.
    for (QByteArray& item : items_)
        pointers_.push_back(item.data());
    pointers_.push_back(nullptr);
}

std::vector<QByteArray> commandLine(const QString& program, const QStringList& arguments) {
    std::vector<QByteArray> line;
    line.reserve(static_cast<size_t>(arguments.size()) + 1);
    line.push_back(program.toLocal8Bit());
    for (const QString& argument : arguments)
        line.push_back(argument.toLocal8Bit());
    return line;
}

std::vector<QByteArray> environmentWith(const QStringList& changes) {
    std::vector<QByteArray> result;
    for (char** variable = environ; *variable; ++variable)
        result.emplace_back(*variable);
    for (const QString& change : changes) {
        const QByteArray entry = change.toLocal8Bit();
        // The name keeps its '=', so "PATH=/x" replaces "PATH=/bin" but not "PATHEXT=1". Without a
        // '=', indexOf gives -1, the name is empty and the change is skipped.
        const QByteArray name = entry.left(entry.indexOf('=') + 1);
        if (name.isEmpty())
            continue;
        std::erase_if(result, [&](const QByteArray& v) { return v.startsWith(name); });
        result.push_back(entry);
    }
    return result;
}

State stateOf(pid_t pid) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno == EINTR ? State::Running : State::Gone;
    // When the child has not ended, WNOHANG makes waitid succeed with si_pid left at 0.
    return info.si_pid == pid ? State::Exited : State::Running;
}

int openExitFd(pid_t pid) {
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd >= 0)
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
}

void waitForExit(pid_t pid, int exitFd, int graceMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(graceMs);
    while (stateOf(pid) == State::Running) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return;
        pollfd exited{exitFd, POLLIN, 0};
        // Without a working descriptor the state is looked at again every 20 ms, or sooner when
        // less time is left.
        if (exitFd < 0 || poll(&exited, 1, static_cast<int>(left)) < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(left, 20)));
    }
}

void killGroupAndReap(pid_t& pid, int& exitFd) {
    if (exitFd >= 0)
        close(exitFd);
    exitFd = -1;
    if (pid <= 0)
        return;
    if (stateOf(pid) == State::Gone) {
        pid = -1; // reaped elsewhere: its id may be reused, nothing is killed
        return;
    }
    // The negative id reaches the whole group, so the child must lead its own; members that
    // outlived an exited leader are killed too.
    kill(-pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
}

} // namespace child_process
