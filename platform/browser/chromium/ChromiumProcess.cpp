#include "platform/browser/chromium/ChromiumProcess.h"

#include "platform/browser/process/ChildProcess.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

void closeFd(int& fd) {
    if (fd >= 0)
        close(fd);
    fd = -1;
}

} // namespace

ChromiumProcess::ChromiumProcess() : child_(std::make_unique<ChildProcess>()) {}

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
        closeFd(commands[0]);
        closeFd(commands[1]);
        return false;
    }
    const bool started =
        child_->start(program, arguments, environment, {{commands[0], 3}, {replies[1], 4}});
    // The child's ends live on in the child only.
    closeFd(commands[0]);
    closeFd(replies[1]);
    if (!started) {
        closeFd(commands[1]);
        closeFd(replies[0]);
        return false;
    }
    commandFd_ = commands[1];
    replyFd_ = replies[0];
    return true;
}

pid_t ChromiumProcess::pid() const {
    return child_ ? child_->pid() : -1;
}

int ChromiumProcess::exitFd() const {
    return child_ ? child_->exitFd() : -1;
}

bool ChromiumProcess::hasExited() {
    return !child_ || child_->hasExited();
}

void ChromiumProcess::closePipes() {
    closeFd(commandFd_);
    closeFd(replyFd_);
}

void ChromiumProcess::finish(int graceMs) {
    closePipes();
    if (child_)
        child_->finish(graceMs);
}

std::unique_ptr<ChildProcess> ChromiumProcess::release() {
    closePipes();
    return std::move(child_);
}
