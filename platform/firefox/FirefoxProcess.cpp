#include "platform/firefox/FirefoxProcess.h"

#include "platform/unix/ChildProcess.h"

#include <QByteArray>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace child_process;

FirefoxProcess::~FirefoxProcess() {
    finish(0);
}

bool FirefoxProcess::start(const QString& program, const QStringList& arguments,
                           const QStringList& environment) {
    // Everything the child needs is made before the fork: after it, only
    // calls that are safe in a copy of a threaded process are made.
    CStrings argv(commandLine(program, arguments));
    CStrings envp(environmentWith(environment));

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
        execve(argv.data()[0], argv.data(), envp.data());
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
    exitFd_ = openExitFd(child);
    if (got > 0) {
        killGroupAndReap();
        return false;
    }
    return true;
}

bool FirefoxProcess::hasExited() {
    if (pid_ <= 0)
        return true;
    if (stateOf(pid_) == State::Running)
        return false;
    killGroupAndReap();
    return true;
}

void FirefoxProcess::finish(int graceMs) {
    if (pid_ <= 0)
        return;
    if (graceMs > 0 && stateOf(pid_) == State::Running) {
        // Firefox quits in order on SIGTERM, as on its own Quit.
        kill(pid_, SIGTERM);
        waitForExit(pid_, exitFd_, graceMs);
    }
    killGroupAndReap();
}

void FirefoxProcess::killGroupAndReap() {
    // Its content processes are in its group and end with it.
    child_process::killGroupAndReap(pid_, exitFd_);
}
