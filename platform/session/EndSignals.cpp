#include "platform/session/EndSignals.h"

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <type_traits>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The pipe's two ends; the write end is all the handler touches.
int readEnd = -1;
volatile sig_atomic_t writeEnd = -1;

extern "C" void onEndSignal(int signal) {
    const int saved = errno;
    const auto number = static_cast<unsigned char>(signal);
    // A full pipe already holds a signal that will be seen: the byte may go.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &number, 1);
    errno = saved;
}

} // namespace

EndSignals::EndSignals(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
    if (readEnd >= 0)
        return; // one instance at a time
    int ends[2];
    // Close-on-exec: no process we start gets either end.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    readEnd = ends[0];
    writeEnd = ends[1];
    notifier_ = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &EndSignals::readSignals);
    struct sigaction action = {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    active_ = true;
    static_assert(std::size(kSignals) == std::extent_v<decltype(before_)>);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction& before = before_[i];
        if (::sigaction(kSignals[i], nullptr, &before) != 0) {
            active_ = false;
            continue;
        }
        // Whoever started the program told it to ignore this one (nohup,
        // a shell's background job): it stays ignored.
        if (before.sa_handler == SIG_IGN && !(before.sa_flags & SA_SIGINFO))
            continue;
        if (::sigaction(kSignals[i], &action, nullptr) == 0)
            installed_[i] = true;
        else
            active_ = false;
    }
}

EndSignals::~EndSignals() {
    if (!notifier_)
        return;
    for (std::size_t i = 0; i < std::size(kSignals); ++i)
        if (installed_[i])
            ::sigaction(kSignals[i], &before_[i], nullptr);
    delete notifier_;
    ::close(readEnd);
    ::close(writeEnd);
    readEnd = -1;
    writeEnd = -1;
}

void EndSignals::readSignals() {
    unsigned char numbers[16];
    ssize_t got;
    while ((got = ::read(readEnd, numbers, sizeof numbers)) > 0)
        for (ssize_t i = 0; i < got; ++i)
            if (onSignal_)
                onSignal_(numbers[i]);
}
