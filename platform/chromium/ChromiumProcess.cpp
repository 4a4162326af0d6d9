#include "platform/chromium/ChromiumProcess.h"

#include "platform/unix/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace child_process;

namespace {

// The pipe ends are moved above the standard and DevTools descriptors, so
// mapping them onto 3 and 4 in the child can never overwrite one another.
constexpr int kFirstPrivateFd = 10;

int moveHigh(int fd) {
    const int high = fcntl(fd, F_DUPFD_CLOEXEC, kFirstPrivateFd);
    close(fd);
    return high;
}

void closeFd(int& fd) {
    if (fd >= 0)
        close(fd);
    fd = -1;
}

} // namespace

ChromiumProcess::~ChromiumProcess() {
    finish(0);
}

bool ChromiumProcess::start(const QString& program, const QStringList& arguments,
                            const QStringList& environment) {
    // A browser that quits while we write must not take us down with it.
    std::signal(SIGPIPE, SIG_IGN);

    int commands[2] = {-1, -1}; // browser reads [0], we write [1]
    int replies[2] = {-1, -1};  // we read [0], browser writes [1]
    if (pipe2(commands, O_CLOEXEC) != 0)
        return false;
    if (pipe2(replies, O_CLOEXEC) != 0) {
        close(commands[0]);
        close(commands[1]);
        return false;
    }
    for (int* fd : {&commands[0], &commands[1], &replies[0], &replies[1]})
        *fd = moveHigh(*fd);
    auto closeAll = [&] {
        for (int* fd : {&commands[0], &commands[1], &replies[0], &replies[1]})
            closeFd(*fd);
    };
    if (commands[0] < 0 || commands[1] < 0 || replies[0] < 0 || replies[1] < 0) {
        closeAll();
        return false;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, commands[0], 3);
    posix_spawn_file_actions_adddup2(&actions, replies[1], 4);
    // Nothing else of ours reaches the browser, whatever flags it carries.
    posix_spawn_file_actions_addclosefrom_np(&actions, 5);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                              POSIX_SPAWN_SETPGROUP);

    CStrings argv(commandLine(program, arguments));
    CStrings envp(environmentWith(environment));

    pid_t child = -1;
    const int rc =
        posix_spawn(&child, argv.data()[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);

    // The child's ends live on in the child only.
    closeFd(commands[0]);
    closeFd(replies[1]);
    if (rc != 0) {
        closeAll();
        return false;
    }
    pid_ = child;
    commandFd_ = commands[1];
    replyFd_ = replies[0];
    // The child is ours and not reaped yet, so the id names it and no other.
    exitFd_ = openExitFd(child);
    if (exitFd_ >= 0)
        exitFd_ = moveHigh(exitFd_);
    return true;
}

bool ChromiumProcess::hasExited() {
    if (pid_ <= 0)
        return true;
    if (stateOf(pid_) == State::Running)
        return false;
    killGroupAndReap();
    return true;
}

void ChromiumProcess::closePipes() {
    closeFd(commandFd_);
    closeFd(replyFd_);
}

void ChromiumProcess::finish(int graceMs) {
    closePipes();
    if (pid_ <= 0)
        return;
    waitForExit(pid_, exitFd_, graceMs);
    killGroupAndReap();
}

void ChromiumProcess::killGroupAndReap() {
    child_process::killGroupAndReap(pid_, exitFd_);
}
