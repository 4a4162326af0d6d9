/*
 * Moves the pointer through a mutter remote-desktop session, driven by one state value that the
 * D-Bus replies advance. The constructor asks whether mutter is on the bus; the first move then
 * leads to CreateSession, Start and finally direct motion calls. Until the session has started,
 * moveBy queues its moves in pending_ and reports them as accepted. A failed reply on the way
 * makes the device unavailable for good, while a closed session only sends it back to Present.
 */
#include "platform/pointer/wayland/MutterRemoteDesktop.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {
const QString kService = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
const QString kPath = QStringLiteral("/org/gnome/Mutter/RemoteDesktop");
const QString kSessionInterface = QStringLiteral("org.gnome.Mutter.RemoteDesktop.Session");

// Calls `method` without waiting and hands the reply to `done` on this thread.
template <typename Done>
void callLater(QDBusConnection& bus, QObject* context, const QDBusMessage& call, Done done) {
    // The watcher is a child of `context`, so destroying the device also drops its outstanding
    // replies and `done` cannot run on a dead object.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, done](QDBusPendingCallWatcher*) {
                         done(*watcher);
                         watcher->deleteLater();
                     });
}
} // namespace

MutterRemoteDesktop::MutterRemoteDesktop(QDBusConnection bus) : bus_(std::move(bus)) {
    if (!bus_.isConnected()) {
        state_ = State::Unavailable;
        return;
    }
    // The question goes to the bus daemon itself, which answers without starting mutter.
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask << kService;
    callLater(bus_, this, ask, [this](QDBusPendingCallWatcher& w) {
        const QDBusPendingReply<bool> reply = w;
        if (state_ != State::Unknown)
            return;
        if (!reply.isValid() || !reply.value()) {
            giveUp();
            return;
        }
        // Moves may have queued up while the state was Unknown. They start the session here, since
        // no further move may come to do it.
        state_ = State::Present;
        if (!pending_.empty())
            createSession();
    });
}

MutterRemoteDesktop::~MutterRemoteDesktop() {
    if (state_ == State::Started)
        bus_.send(QDBusMessage::createMethodCall(kService, sessionPath_, kSessionInterface,
                                                 QStringLiteral("Stop")));
}

void MutterRemoteDesktop::createSession() {
    // Leaving Present before the call goes out makes later moves queue instead of creating a
    // second session.
    state_ = State::Creating;
    callLater(bus_, this,
              QDBusMessage::createMethodCall(kService, kPath,
                                             QStringLiteral("org.gnome.Mutter.RemoteDesktop"),
                                             QStringLiteral("CreateSession")),
              [this](QDBusPendingCallWatcher& w) {
                  const QDBusPendingReply<QDBusObjectPath> reply = w;
                  if (!reply.isValid()) {
                      giveUp();
                      return;
                  }
                  sessionPath_ = reply.value().path();
                  bus_.connect(kService, sessionPath_, kSessionInterface, QStringLiteral("Closed"),
                               this, SLOT(onSessionClosed()));
                  state_ = State::Starting;
                  callLater(bus_, this,
                            QDBusMessage::createMethodCall(
                                kService, sessionPath_, kSessionInterface, QStringLiteral("Start")),
                            [this](QDBusPendingCallWatcher& started) {
                                if (started.isError()) {
                                    giveUp();
                                    return;
                                }
                                // The state has to change before the flush: moveBy sends directly
                                // only in Started and would otherwise put each move back in the
                                // queue.
                                state_ = State::Started;
                                flushPending();
                            });
              });
}

void MutterRemoteDesktop::giveUp() {
    // Queued moves are dropped, and changed() comes last so that available() already gives the
    // final answer when it is called.
    state_ = State::Unavailable;
    pending_.clear();
    changed();
}

void MutterRemoteDesktop::onSessionClosed() {
    // Mutter ended the session (it restarted, or the user stopped sharing):
    // the next move makes a new one.
    bus_.disconnect(kService, sessionPath_, kSessionInterface, QStringLiteral("Closed"), this,
                    SLOT(onSessionClosed()));
    sessionPath_.clear();
    // A Closed signal that arrives after giveUp() must not revive the device.
    if (state_ != State::Unavailable)
        state_ = State::Present;
}

bool MutterRemoteDesktop::moveBy(int dx, int dy) {
    switch (state_) {
    case State::Unavailable:
        return false;
    case State::Started:
        break;
    case State::Present:
        // The move that triggers the session is not lost: it falls through and is queued as the
        // first to be sent.
        createSession();
        [[fallthrough]];
    case State::Unknown:
    case State::Creating:
    case State::Starting:
        pending_.add(dx, dy);
        return true;
    }
    QDBusMessage move = QDBusMessage::createMethodCall(
        kService, sessionPath_, kSessionInterface, QStringLiteral("NotifyPointerMotionRelative"));
    // D-Bus does not convert argument types, and the method takes two doubles, so the ints are
    // cast.
    move << double(dx) << double(dy);
    return bus_.send(move); // no reply is awaited
}

void MutterRemoteDesktop::flushPending() {
    for (const auto& [dx, dy] : pending_.take())
        moveBy(dx, dy);
}
