#pragma once

#include <QByteArray>
#include <QLocalSocket>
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
// last asked for as soon as sway announces it.
class SwayWindows final : public QObject {
    Q_OBJECT
public:
    SwayWindows(const QString& socketPath, pid_t pid, QObject* parent = nullptr);

    void setShown(bool shown);

signals:
    // Sway mapped a window of the process.
    void windowAppeared();

private:
    enum MessageType : quint32 { RunCommand = 0, Subscribe = 2, WindowEvent = 0x80000003 };

    void send(MessageType type, const QByteArray& payload);
    void readMessages();
    void onMessage(quint32 type, const QByteArray& payload);
    void apply(bool shown);

    QLocalSocket socket_;
    QByteArray input_;
    QByteArray pending_; // written once connected
    pid_t pid_;
    std::optional<bool> shown_;
};
