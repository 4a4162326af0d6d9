#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>

class QSocketNotifier;

// Message framing over the browser's DevTools pipe: each message is one JSON
// text followed by a NUL byte. Writes never block: what the pipe does not take
// at once waits here and goes out when the pipe drains. Replies are delivered
// by the event loop, a bounded amount per round of it. A peer that sends
// anything but JSON objects, or a message of no end, is dropped: the pipe
// closes. The two descriptors stay owned by the caller.
class DevToolsPipe : public QObject {
    Q_OBJECT
public:
    DevToolsPipe(int writeFd, int readFd, QObject* parent = nullptr);
    ~DevToolsPipe() override;

    // Queues one message; false once the pipe is closed.
    bool send(const QJsonObject& message);
    bool isOpen() const { return open_; }
    // Stops using the descriptors (before the caller closes them).
    void shutDown();

signals:
    void messageReceived(const QJsonObject& message);
    // The browser closed its end, the pipe failed, or the browser was dropped
    // for sending what is no message; emitted once.
    void closed();

private:
    void readAvailable();
    void deliver();
    void writePending();
    void fail();

    int writeFd_;
    int readFd_;
    bool open_ = true;
    QByteArray incoming_;
    qsizetype scanned_ = 0; // incoming_ holds no NUL before this
    bool ended_ = false;    // the browser's end was read
    QByteArray outgoing_;
    QSocketNotifier* readNotifier_ = nullptr;
    QSocketNotifier* writeNotifier_ = nullptr;
};
