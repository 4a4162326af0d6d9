#pragma once

#include "common/PointerDevicePort.h"
#include "platform/pointer/wayland/HeldMoves.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

// GNOME's pointer, through a remote-desktop session of mutter
// (org.gnome.Mutter.RemoteDesktop on the session bus). Its motion is the
// seat's input: it moves the visible pointer and resets the session's idle
// time. Mutter ends such a session when the D-Bus connection that made it
// closes, so it lives on the program's own session-bus connection, which
// lasts as long as the program.
//
// Nothing here waits on the bus: whether mutter is there is asked at once
// and answered later; the session is made at the first move and lives for
// the rest of the run (mutter shows it in its top bar while it lives). Moves
// asked for before it has started are kept and sent when it has.
// Mutter offers relative motion only: absolute motion needs a screen-cast
// stream of the monitor.
class MutterRemoteDesktop final : public QObject, public PointerDevicePort {
    Q_OBJECT
public:
    explicit MutterRemoteDesktop(QDBusConnection bus = QDBusConnection::sessionBus());
    ~MutterRemoteDesktop() override;

    bool moveBy(int dx, int dy) override;
    bool moveTo(int, int, const ScreenRect&) override { return false; }
    bool hasAbsoluteMotion() const override { return false; }
    // True until it is known that mutter is not there or refused a session.
    bool available() const override { return state_ != State::Unavailable; }

    // True once a session has started (for tests).
    bool started() const { return state_ == State::Started; }

private slots:
    void onSessionClosed();

private:
    enum class State { Unknown, Present, Creating, Starting, Started, Unavailable };

    void createSession();
    // Mutter is not there, or refused a session: for good.
    void giveUp();
    void flushPending();

    QDBusConnection bus_;
    State state_ = State::Unknown;
    QString sessionPath_;
    // In order: a move into a corner must reach it before the next one
    // starts from there.
    HeldMoves pending_;
};
