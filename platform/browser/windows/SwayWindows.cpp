#include "platform/browser/windows/SwayWindows.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// Every message, either way: this magic, the payload's length and the
// message type (both 32-bit, in the machine's byte order), the payload.
constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr qsizetype kHeaderSize = sizeof kMagic + 2 * sizeof(quint32);
// More than any answer or event of sway's: a peer that sends such a length
// is not sway.
constexpr quint32 kMaxPayload = 16 * 1024 * 1024;
} // namespace

SwayWindows::SwayWindows(const QString& socketPath, pid_t pid, QObject* parent)
    : QObject(parent), pid_(pid) {
    connectTo(QFile::encodeName(socketPath));
    // Sway tells of every window it maps, with the process that owns it.
    send(Subscribe, R"(["window"])");
}

SwayWindows::~SwayWindows() {
    if (fd_ >= 0)
        ::close(fd_);
}

void SwayWindows::connectTo(const QByteArray& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof address.sun_path)
        return;
    std::memcpy(address.sun_path, path.constData(), path.size());
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0)
        return;
    // A local socket connects at once, or not at all (no sway listens).
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        closeSocket();
        return;
    }
    readable_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(readable_, &QSocketNotifier::activated, this, &SwayWindows::readMessages);
    writable_ = new QSocketNotifier(fd_, QSocketNotifier::Write, this);
    writable_->setEnabled(false);
    connect(writable_, &QSocketNotifier::activated, this, &SwayWindows::writePending);
}

void SwayWindows::closeSocket() {
    // Possibly from inside a notifier's own signal: they go once it is over.
    for (QSocketNotifier* notifier : {readable_, writable_}) {
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
    readable_ = writable_ = nullptr;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    pending_.clear();
}

void SwayWindows::setShown(bool shown) {
    shown_ = shown;
    apply(shown);
}

void SwayWindows::apply(bool shown) {
    const QByteArray match = "[pid=" + QByteArray::number(pid_) + "] ";
    if (!shown) {
        send(RunCommand, match + "move scratchpad");
        return;
    }
    // Apart: a window that is in view already makes "scratchpad show" fail,
    // and a failing command drops the rest of its line.
    send(RunCommand, match + "scratchpad show");
    send(RunCommand, match + "floating disable, focus");
}

void SwayWindows::send(MessageType type, const QByteArray& payload) {
    QByteArray message(kMagic, sizeof kMagic);
    const quint32 header[2] = {quint32(payload.size()), type};
    message.append(reinterpret_cast<const char*>(header), sizeof header);
    message.append(payload);
    if (fd_ < 0)
        return; // sway is gone, and so is the window
    pending_.append(message);
    writePending();
}

void SwayWindows::writePending() {
    while (!pending_.isEmpty()) {
        const ssize_t sent = ::send(fd_, pending_.constData(), pending_.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (sent <= 0) {
            closeSocket();
            return;
        }
        pending_.remove(0, sent);
    }
    writable_->setEnabled(!pending_.isEmpty());
}

void SwayWindows::readMessages() {
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got > 0) {
            input_.append(buffer, got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            closeSocket(); // sway has gone; what it sent still counts
            break;
        }
        break;
    }
    while (input_.size() >= kHeaderSize) {
        quint32 header[2];
        std::memcpy(header, input_.constData() + sizeof kMagic, sizeof header);
        if (std::memcmp(input_.constData(), kMagic, sizeof kMagic) != 0 ||
            header[0] > kMaxPayload) {
            closeSocket();
            input_.clear();
            return;
        }
        if (input_.size() < kHeaderSize + qsizetype(header[0]))
            return;
        const QByteArray payload = input_.mid(kHeaderSize, header[0]);
        input_.remove(0, kHeaderSize + header[0]);
        onMessage(header[1], payload);
    }
}

void SwayWindows::onMessage(quint32 type, const QByteArray& payload) {
    if (type != WindowEvent)
        return;
    const QJsonObject event = QJsonDocument::fromJson(payload).object();
    if (event.value(QLatin1String("change")).toString() != QLatin1String("new"))
        return;
    const QJsonObject window = event.value(QLatin1String("container")).toObject();
    if (window.value(QLatin1String("pid")).toInteger() != pid_)
        return;
    // A new window is shown and focused anyway; only hiding needs doing.
    if (shown_.has_value() && !*shown_)
        apply(false);
    emit windowAppeared();
}
