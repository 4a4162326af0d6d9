#include "platform/browser/windows/SwayWindows.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstring>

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
    connect(&socket_, &QLocalSocket::connected, this, [this] {
        socket_.write(pending_);
        pending_.clear();
    });
    connect(&socket_, &QLocalSocket::readyRead, this, &SwayWindows::readMessages);
    socket_.connectToServer(socketPath);
    // Sway tells of every window it maps, with the process that owns it.
    send(Subscribe, R"(["window"])");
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
    if (socket_.state() == QLocalSocket::ConnectedState)
        socket_.write(message);
    else if (socket_.state() == QLocalSocket::ConnectingState)
        pending_.append(message);
    // Otherwise sway is gone, and so is the window.
}

void SwayWindows::readMessages() {
    input_.append(socket_.readAll());
    while (input_.size() >= kHeaderSize) {
        quint32 header[2];
        std::memcpy(header, input_.constData() + sizeof kMagic, sizeof header);
        if (std::memcmp(input_.constData(), kMagic, sizeof kMagic) != 0 ||
            header[0] > kMaxPayload) {
            socket_.abort();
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
