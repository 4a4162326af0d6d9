#include "platform/browser/chromium/DevToolsPipe.h"

#include <QJsonDocument>
#include <QLoggingCategory>
#include <QPointer>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A browser that stops reading must not make us hoard memory, and a reply
// that never ends is no reply; past these sizes the pipe counts as broken.
// The longest message we take holds an address of the longest kind a
// browser accepts (2 MiB) several times over.
constexpr qsizetype kMaxOutgoing = 4 * 1024 * 1024;
constexpr qsizetype kMaxMessage = 16 * 1024 * 1024;
// How much is read, and how many messages are handed on, in one go before
// the event loop gets its turn.
constexpr qsizetype kReadBudget = 256 * 1024;
constexpr int kMessagesPerRound = 200;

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
    scanned_ = 0;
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
    // At most kReadBudget bytes per wake-up: a browser that writes without
    // pause must not keep the event loop from everything else. What is left
    // in the pipe wakes us again on the next round of the loop.
    char buffer[65536];
    qsizetype taken = 0;
    while (taken < kReadBudget) {
        const ssize_t got = ::read(readFd_, buffer, sizeof buffer);
        if (got > 0) {
            incoming_.append(buffer, got);
            taken += got;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // Anything but "nothing more for now" is the end: the browser quit
        // (end of file) or the pipe broke.
        ended_ = !(got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
        break;
    }
    deliver();
}

void DevToolsPipe::deliver() {
    // What arrived before the end is still handed on, at most
    // kMessagesPerRound messages per round of the event loop. A receiver may
    // drop this pipe while handling a message.
    QPointer<DevToolsPipe> alive(this);
    qsizetype start = 0;
    int handed = 0;
    while (alive && open_ && handed < kMessagesPerRound) {
        const qsizetype end = incoming_.indexOf('\0', std::max(start, scanned_));
        if (end < 0)
            break;
        const QByteArray text = QByteArray::fromRawData(incoming_.constData() + start, end - start);
        start = end + 1;
        ++handed;
        qCDebug(lcDevTools) << "<-" << text.left(500);
        const QJsonDocument document = QJsonDocument::fromJson(text);
        // The browser sends nothing but JSON objects; anything else means
        // what is on the other end does not speak the protocol.
        if (!document.isObject()) {
            qCWarning(lcDevTools) << "dropping a browser that sent" << text.size()
                                  << "bytes that are no message";
            fail();
            return;
        }
        emit messageReceived(document.object());
    }
    if (!alive || !open_)
        return;
    incoming_.remove(0, start);
    scanned_ = 0;
    if (handed == kMessagesPerRound) {
        // More may be waiting here: nothing more is read until they are
        // handed on, in a later round of the loop.
        readNotifier_->setEnabled(false);
        QMetaObject::invokeMethod(this, &DevToolsPipe::deliver, Qt::QueuedConnection);
        return;
    }
    scanned_ = incoming_.size(); // no NUL in what is left
    if (ended_ || incoming_.size() > kMaxMessage) {
        fail();
        return;
    }
    readNotifier_->setEnabled(true);
}

void DevToolsPipe::fail() {
    if (!open_)
        return;
    shutDown();
    emit closed();
}
