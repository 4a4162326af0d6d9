#include "platform/session/SessionBusCheck.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

bool foundSilent = false;

using Clock = std::chrono::steady_clock;

// The socket of the first entry of a bus address such as
// "unix:path=/run/user/1000/bus" or "unix:abstract=/tmp/dbus-x,guid=...",
// values escaped with %XX; false when that entry is no local socket.
bool localSocketOf(const QByteArray& address, QByteArray* name, bool* abstract) {
    const QByteArray entry = address.split(';').value(0);
    if (!entry.startsWith("unix:"))
        return false;
    for (const QByteArray& pair : entry.mid(5).split(',')) {
        const qsizetype equals = pair.indexOf('=');
        const QByteArray key = pair.left(equals);
        if (key == "path" || key == "abstract") {
            *name = QByteArray::fromPercentEncoding(pair.mid(equals + 1));
            *abstract = key == "abstract";
            return true;
        }
    }
    return false;
}

int millisecondsUntil(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for `events` on `fd` until `deadline`; false on time-out.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd ready{fd, events, 0};
        const int polled = ::poll(&ready, 1, millisecondsUntil(deadline));
        if (polled > 0)
            return true;
        if (polled == 0 || errno != EINTR)
            return false;
    }
}

enum class Answer { Answered, Unreachable, Silent };

Answer ask(const QByteArray& name, bool abstract, Clock::time_point deadline) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0; // an abstract name starts with a NUL
    if (name.isEmpty() || std::size_t(name.size()) + offset >= sizeof address.sun_path)
        return Answer::Unreachable;
    std::memcpy(address.sun_path + offset, name.constData(), name.size());
    const auto length =
        socklen_t(offsetof(sockaddr_un, sun_path) + offset + name.size() + (abstract ? 0 : 1));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return Answer::Unreachable;
    Answer answer = Answer::Silent;
    for (;;) {
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), length) == 0)
            break;
        if (errno == EAGAIN && millisecondsUntil(deadline) > 0) {
            // Its queue is full: it takes no one in just now.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        if (errno != EINTR) {
            answer = errno == EAGAIN ? Answer::Silent : Answer::Unreachable;
            ::close(fd);
            return answer;
        }
    }
    // The greeting's first line: a NUL byte, then the wish to be known by our
    // user id, written as hex digits of its decimal text.
    const QByteArray hello =
        QByteArray(1, '\0') + "AUTH EXTERNAL " + QByteArray::number(::getuid()).toHex() + "\r\n";
    char reply[64];
    if (::send(fd, hello.constData(), hello.size(), MSG_NOSIGNAL) == hello.size() &&
        waitFor(fd, POLLIN, deadline))
        answer = ::recv(fd, reply, sizeof reply, 0) > 0 ? Answer::Answered : Answer::Unreachable;
    else if (millisecondsUntil(deadline) > 0)
        answer = Answer::Unreachable; // the bus went away meanwhile
    ::close(fd);
    return answer;
}

} // namespace

bool checkSessionBus(int timeoutMs) {
    QByteArray name;
    bool abstract = false;
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty()) {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            return true;
        name = runtime + "/bus";
    } else if (!localSocketOf(address, &name, &abstract)) {
        return true;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    if (ask(name, abstract, deadline) != Answer::Silent)
        return true;
    foundSilent = true;
    std::fprintf(stderr,
                 "The session bus does not answer; going on without it (no pointer through the "
                 "desktop's session).\n");
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    return false;
}

bool sessionBusFoundSilent() {
    return foundSilent;
}
