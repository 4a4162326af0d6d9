#include "platform/chromium/DevToolsPipe.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>
#include <QSocketNotifier>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A browser that stops reading must not make us hoard memory, and a reply
// that never ends is no reply; past these sizes the pipe counts as broken.
constexpr qsizetype kMaxOutgoing = 4 * 1024 * 1024;
constexpr qsizetype kMaxIncoming = 64 * 1024 * 1024;

// The messages both ways, for finding out what a browser did; off unless
// switched on with QT_LOGGING_RULES="tavrin.devtools.debug=true".
Q_LOGGING_CATEGORY(lcDevTools, "tavrin.devtools", QtWarningMsg)

} // namespace

DevToolsPipe::DevToolsPipe(int writeFd, int readFd, QObject* parent)
    : QObject(parent), writeFd_(writeFd), readFd_(readFd) {
    if (writeFd_ < 0 || readFd_ < 0) {
        open_ = false;
        return;
    }
    // Reads and writes must return at once, whatever the browser does.
    for (int fd : {writeFd_, readFd_})
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    readNotifier_ = new QSocketNotifier(readFd_, QSocketNotifier::Read, this);
    connect(readNotifier_, &QSocketNotifier::activated, this, &DevToolsPipe::readAvailable);
    writeNotifier_ = new QSocketNotifier(writeFd_, QSocketNotifier::Write, this);
    writeNotifier_->setEnabled(false);
    connect(writeNotifier_, &QSocketNotifier::activated, this, &DevToolsPipe::writePending);
}

DevToolsPipe::~DevToolsPipe() {
    shutDown();
}

bool DevToolsPipe::send(const QJsonObject& message) {
    if (!open_)
        return false;
    const QByteArray text = QJsonDocument(message).toJson(QJsonDocument::Compact);
    qCDebug(lcDevTools) << "->" << text;
    outgoing_ += text;
    outgoing_ += '\0';
    if (outgoing_.size() > kMaxOutgoing) {
        fail();
        return false;
    }
    writePending();
    return open_;
}

void DevToolsPipe::shutDown() {
    open_ = false;
    // Disabled at once (the descriptors may close right after), deleted later
    // because this may run inside a notifier's own signal.
    for (QSocketNotifier* notifier : {readNotifier_, writeNotifier_}) {
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
    readNotifier_ = nullptr;
    writeNotifier_ = nullptr;
    outgoing_.clear();
    incoming_.clear();
}

void DevToolsPipe::writePending() {
    while (open_ && !outgoing_.isEmpty()) {
        const ssize_t written =
            ::write(writeFd_, outgoing_.constData(), static_cast<size_t>(outgoing_.size()));
        if (written > 0) {
            outgoing_.remove(0, written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break; // the pipe is full: wait until it drains
        fail();
        return;
    }
    if (open_)
        writeNotifier_->setEnabled(!outgoing_.isEmpty());
}

void DevToolsPipe::readAvailable() {
    char buffer[65536];
    bool ended = false;
    for (;;) {
        const ssize_t got = ::read(readFd_, buffer, sizeof buffer);
        if (got > 0) {
            incoming_.append(buffer, got);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // Anything but "nothing more for now" is the end: the browser quit
        // (end of file) or the pipe broke.
        ended = !(got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
        break;
    }

    // What arrived before the end is still handed on. A receiver may drop
    // this pipe while handling a message.
    QPointer<DevToolsPipe> alive(this);
    qsizetype end;
    while (alive && open_ && (end = incoming_.indexOf('\0')) >= 0) {
        const QByteArray text = incoming_.left(end);
        incoming_.remove(0, end + 1);
        qCDebug(lcDevTools) << "<-" << text.left(500);
        const QJsonDocument document = QJsonDocument::fromJson(text);
        if (document.isObject())
            emit messageReceived(document.object());
    }
    if (!alive || !open_)
        return;
    if (ended || incoming_.size() > kMaxIncoming)
        fail();
}

void DevToolsPipe::fail() {
    if (!open_)
        return;
    shutDown();
    emit closed();
}
