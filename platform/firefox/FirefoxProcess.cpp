#include "platform/firefox/FirefoxProcess.h"

#include <QByteArray>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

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

enum class ChildState { Running, Exited, Gone };

// Looks at the child without reaping it, so its id stays reserved for us.
ChildState childState(pid_t pid) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno == EINTR ? ChildState::Running : ChildState::Gone;
    return info.si_pid == pid ? ChildState::Exited : ChildState::Running;
}

} // namespace

FirefoxProcess::~FirefoxProcess() {
    finish(0);
}

bool FirefoxProcess::start(const QString& program, const QStringList& arguments,
                           const QStringList& environment) {
    // Everything the child needs is made before the fork: after it, only
    // calls that are safe in a copy of a threaded process are made.
    const QByteArray path = program.toLocal8Bit();
    std::vector<QByteArray> storage{path};
    for (const QString& argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& item : storage)
        argv.push_back(item.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> envStorage = environmentWith(environment);
    std::vector<char*> envp;
    for (QByteArray& item : envStorage)
        envp.push_back(item.data());
    envp.push_back(nullptr);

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
    if (child == 0) {
        setpgid(0, 0);
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) // we died before the line above
            _exit(127);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        // Nothing else of ours reaches the browser.
        syscall(SYS_close_range, 3u, ~0u, 0u);
        execve(path.constData(), argv.data(), envp.data());
        const int error = errno;
        (void)!write(status[1], &error, sizeof error);
        _exit(127);
    }
    close(status[1]);
    int error = 0;
    ssize_t got = 0;
    do
        got = read(status[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    close(status[0]);
    pid_ = child;
    exitFd_ = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    if (exitFd_ >= 0)
        fcntl(exitFd_, F_SETFD, FD_CLOEXEC);
    if (got > 0) {
        killGroupAndReap();
        return false;
    }
    return true;
}

bool FirefoxProcess::hasExited() {
    if (pid_ <= 0)
        return true;
    if (childState(pid_) == ChildState::Running)
        return false;
    killGroupAndReap();
    return true;
}

void FirefoxProcess::finish(int graceMs) {
    if (pid_ <= 0)
        return;
    if (graceMs > 0 && childState(pid_) == ChildState::Running) {
        // Firefox quits in order on SIGTERM, as on its own Quit.
        kill(pid_, SIGTERM);
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(graceMs);
        while (childState(pid_) == ChildState::Running) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                    .count();
            if (left <= 0)
                break;
            pollfd exited{exitFd_, POLLIN, 0};
            if (exitFd_ < 0 || poll(&exited, 1, static_cast<int>(left)) < 0)
                usleep(20000);
        }
    }
    killGroupAndReap();
}

void FirefoxProcess::killGroupAndReap() {
    if (exitFd_ >= 0)
        close(exitFd_);
    exitFd_ = -1;
    if (pid_ <= 0)
        return;
    if (childState(pid_) == ChildState::Gone) {
        pid_ = -1; // reaped elsewhere: its id may be reused, nothing is killed
        return;
    }
    // Its content processes are in its group and end with it.
    kill(-pid_, SIGKILL);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
}
