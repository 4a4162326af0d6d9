#include "platform/browser/process/ChildProcess.h"

#include <QByteArray>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifndef CLOSE_RANGE_CLOEXEC
#define CLOSE_RANGE_CLOEXEC (1U << 2)
#endif

extern char** environ;

namespace {

// A command line or environment with the null-terminated pointer array exec
// wants; the pointers stay valid while this lives.
class CStrings {
public:
    explicit CStrings(std::vector<QByteArray> items) : items_(std::move(items)) {
        pointers_.reserve(items_.size() + 1);
        for (QByteArray& item : items_)
            pointers_.push_back(item.data());
        pointers_.push_back(nullptr);
    }
    char* const* data() { return pointers_.data(); }

private:
    std::vector<QByteArray> items_;
    std::vector<char*> pointers_;
};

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
        const QByteArray name = entry.left(entry.indexOf('=') + 1);
        if (name.isEmpty())
            continue;
        std::erase_if(result, [&](const QByteArray& v) { return v.startsWith(name); });
        result.push_back(entry);
    }
    return result;
}

enum class State { Running, Exited, Gone };

// Looks at our child `pid` without reaping it, so its id stays reserved for
// us: Gone when someone else reaped it.
State stateOf(pid_t pid) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno == EINTR ? State::Running : State::Gone;
    return info.si_pid == pid ? State::Exited : State::Running;
}

// Waits up to `graceMs` for the child to end, woken by `exitFd` the moment
// it does where there is one.
void waitForExit(pid_t pid, int exitFd, int graceMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(graceMs);
    while (stateOf(pid) == State::Running) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return;
        pollfd exited{exitFd, POLLIN, 0};
        if (exitFd < 0 || poll(&exited, 1, static_cast<int>(left)) < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(left, 20)));
    }
}

// In the child between fork and exec, where only calls that are safe in a
// copy of a threaded process may be made: `moved` has room for each handed
// descriptor. Returns only when exec failed, with errno set.
void becomeProgram(pid_t parent, int statusFd, const std::vector<ChildProcess::Handed>& handed,
                   int* moved, long openMax, char* const* argv, char* const* envp) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // We died between the fork and the line above: nobody would kill it.
    if (getppid() != parent)
        _exit(127);
    // Everything of ours first goes above the numbers the child is handed
    // descriptors as, so no mapping overwrites the source of another.
    int above = 3;
    for (const ChildProcess::Handed& h : handed)
        above = std::max(above, h.childFd + 1);
    statusFd = fcntl(statusFd, F_DUPFD_CLOEXEC, above);
    for (size_t i = 0; i < handed.size(); ++i)
        moved[i] = fcntl(handed[i].ourFd, F_DUPFD_CLOEXEC, above);
    const int null = open("/dev/null", O_RDWR);
    for (int standard = 0; standard < 3; ++standard)
        if (std::none_of(handed.begin(), handed.end(),
                         [&](const ChildProcess::Handed& h) { return h.childFd == standard; }))
            dup2(null, standard);
    // Nothing else of ours reaches the program, whatever flags it carries.
    if (syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC) != 0)
        for (long fd = 3; fd < openMax; ++fd)
            fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    for (size_t i = 0; i < handed.size(); ++i)
        dup2(moved[i], handed[i].childFd); // the copy is not close-on-exec
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    execve(argv[0], argv, envp);
    const int error = errno;
    (void)!write(statusFd, &error, sizeof error);
    _exit(127);
}

} // namespace

ChildProcess::~ChildProcess() {
    finish(0);
}

bool ChildProcess::start(const QString& program, const QStringList& arguments,
                         const QStringList& environment, const std::vector<Handed>& handed) {
    if (pid_ > 0)
        return false;
    // Everything the child needs is made before the fork.
    CStrings argv(commandLine(program, arguments));
    CStrings envp(environmentWith(environment));
    std::vector<int> moved(handed.size(), -1);
    const long openMax = std::max(sysconf(_SC_OPEN_MAX), 1024L);

    // The child reports a failed exec through this pipe; a successful exec
    // closes it.
    int status[2] = {-1, -1};
    if (pipe2(status, O_CLOEXEC) != 0)
        return false;
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        close(status[0]);
        close(status[1]);
        return false;
    }
    if (child == 0)
        becomeProgram(parent, status[1], handed, moved.data(), openMax, argv.data(), envp.data());
    close(status[1]);
    int error = 0;
    ssize_t got = 0;
    do
        got = read(status[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    close(status[0]);
    pid_ = child;
    // Not reaped yet, so the id names our child and no other.
    exitFd_ = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    if (exitFd_ >= 0)
        fcntl(exitFd_, F_SETFD, FD_CLOEXEC);
    if (got > 0) {
        killGroupAndReap();
        return false;
    }
    return true;
}

bool ChildProcess::hasExited() {
    if (pid_ <= 0)
        return true;
    if (stateOf(pid_) == State::Running)
        return false;
    killGroupAndReap();
    return true;
}

void ChildProcess::signal(int signal) {
    if (pid_ > 0 && stateOf(pid_) == State::Running)
        kill(pid_, signal);
}

void ChildProcess::killGroup() {
    // While the leader is unreaped its id, and so its group's, is ours.
    if (pid_ > 0 && stateOf(pid_) != State::Gone)
        kill(-pid_, SIGKILL);
}

void ChildProcess::finish(int graceMs) {
    if (pid_ <= 0)
        return;
    if (graceMs > 0)
        waitForExit(pid_, exitFd_, graceMs);
    killGroupAndReap();
}

void ChildProcess::killGroupAndReap() {
    if (exitFd_ >= 0)
        close(exitFd_);
    exitFd_ = -1;
    if (pid_ <= 0)
        return;
    if (stateOf(pid_) == State::Gone) {
        pid_ = -1; // reaped elsewhere: its id may be reused, nothing is killed
        return;
    }
    kill(-pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}
