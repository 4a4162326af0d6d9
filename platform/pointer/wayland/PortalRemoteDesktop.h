#pragma once

#include "common/PointerDevicePort.h"
#include "common/RestoreTokenPort.h"
#include "platform/pointer/wayland/HeldMoves.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <memory>

class QDBusServiceWatcher;
class QTimer;

// The pointer through the desktop's remote-desktop portal
// (org.freedesktop.portal.RemoteDesktop on the session bus): the route on
// KDE Plasma and on any other desktop whose portal implements it. The desktop
// asks the user before it lets a program move the pointer, so every step is a
// request that is answered later, by a Response signal on a request object:
//
//   CreateSession -> SelectDevices (pointer only) -> Start -> motion
//
// Nothing here waits: the GUI thread runs on while the consent dialog is up.
// Moves asked for meanwhile are kept (folded once there are many) and sent
// once the session has started. Where the portal can remember the consent
// (version 2 on), the session is made to persist and the token it hands back
// is kept, so a later run passes it and is not asked again.
//
// The portal's presence is asked at once (a property read, which also starts
// it where the bus starts it on demand); the session is made at the first
// move and lives for the rest of the run. A decline, a session the desktop
// ends, or the service going away make the device unavailable until
// askAgain(). While the desktop's question is up, asking() says so; a
// question that could not be put (the desktop ended the session at once,
// with no time for a person to answer) is told apart from a "no" and from a
// session the desktop ended later.
class PortalRemoteDesktop final : public QObject, public PointerDevicePort {
    Q_OBJECT
public:
    explicit PortalRemoteDesktop(std::shared_ptr<RestoreTokenPort> tokens = {},
                                 QDBusConnection bus = QDBusConnection::sessionBus());
    ~PortalRemoteDesktop() override;

    bool moveBy(int dx, int dy) override;
    bool moveTo(int, int, const ScreenRect&) override { return false; }
    bool hasAbsoluteMotion() const override { return false; }
    bool available() const override;
    Refusal refusal() const override { return refusal_; }
    bool asking() const override { return asking_; }
    void askAgain() override;

    // True once a session has started (for tests).
    bool started() const { return state_ == State::Started; }
    // The portal's interface version; 0 until it is known.
    unsigned version() const { return version_; }

private slots:
    void onResponse(const QDBusMessage& response);
    void onSessionClosed();
    void onPortalGone();
    void onQuestionUp();

private:
    enum class State { Probing, Present, Creating, Selecting, Starting, Started, Refused };

    void probe();
    void createSession();
    void selectDevices();
    void start();
    // Sends `call`, whose reply is a request object, and waits for its
    // Response at the path the portal gives it for `token`.
    void request(QDBusMessage call, const QString& token);
    void listenAt(const QString& path);
    void stopListening();
    void refuse(Refusal why);
    // Why the session ended before it could move anything.
    Refusal endedBeforeUse() const;
    void closeSession();
    void flushPending();
    QString newToken();

    std::shared_ptr<RestoreTokenPort> tokens_;
    QDBusConnection bus_;
    QDBusServiceWatcher* watcher_ = nullptr;
    // A Start answered within this time put no question to a person.
    QTimer* questionUp_ = nullptr;
    bool asking_ = false;
    // Since the session started; a desktop whose dialog could not come up
    // closes it at once.
    QElapsedTimer sinceStarted_;
    State state_ = State::Probing;
    Refusal refusal_ = Refusal::None;
    unsigned version_ = 0;
    unsigned serial_ = 0;
    QString requestPath_;
    QString sessionPath_;
    // In order: a move into a corner must reach it before the next one
    // starts from there.
    HeldMoves pending_;
};
