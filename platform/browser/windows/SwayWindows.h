#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>
#include <sys/types.h>

// Hides and shows the windows of one process in sway, which has no minimized
// windows: through sway's IPC socket a hidden window goes to the scratchpad,
// and a shown one comes back to the workspace in view, tiled and focused.
// Nothing waits for sway: commands go out once the socket has connected, and
// sway's answers are read and dropped. A window the process maps later (the
// browser's first window can come after the first hide) is put in the state
// last asked for as soon as sway announces it. The socket is a plain one
// watched by the event loop: the program loads no network library for it.
class QSocketNotifier;

class SwayWindows final : public QObject {
    Q_OBJECT
public:
    SwayWindows(const QString& socketPath, pid_t pid, QObject* parent = nullptr);
    ~SwayWindows() override;

    void setShown(bool shown);

signals:
    // Sway mapped a window of the process.
    void windowAppeared();

private:
    enum MessageType : quint32 { RunCommand = 0, Subscribe = 2, WindowEvent = 0x80000003 };

    void connectTo(const QByteArray& path);
    void send(MessageType type, const QByteArray& payload);
    void writePending();
    void readMessages();
    void closeSocket();
    void onMessage(quint32 type, const QByteArray& payload);
    void apply(bool shown);

    int fd_ = -1; // -1 once sway is gone
    QSocketNotifier* readable_ = nullptr;
    QSocketNotifier* writable_ = nullptr; // on while output waits
    QByteArray input_;
    QByteArray pending_; // written as the socket takes it
    pid_t pid_;
    std::optional<bool> shown_;
};
