#include "platform/pointer/wayland/PortalRemoteDesktop.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QTimer>
#include <QVariantMap>
#include <utility>

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString kSessionInterface = QStringLiteral("org.freedesktop.portal.Session");
constexpr unsigned kPointer = 2;        // device type bit
constexpr unsigned kUntilRevoked = 2;   // persist mode
constexpr unsigned kPersistVersion = 2; // restore tokens and persist modes from here on
// No person answers a dialog this fast: a Start still open after it has put a
// question to the user, and one that ends sooner (or a session that closes
// this soon after it started) was never shown to anyone.
constexpr int kQuestionUpMs = 500;

// Tokens name request and session objects; the portal wants them unique on
// the connection, whichever device of this process made them.
unsigned tokenSerial = 0;

// Calls without waiting and hands the reply to `done` on this thread.
template <typename Done>
void callLater(QDBusConnection& bus, QObject* context, const QDBusMessage& call, Done done) {
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, done](QDBusPendingCallWatcher*) {
                         done(*watcher);
                         watcher->deleteLater();
                     });
}

QDBusMessage portalCall(const QString& method) {
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

// What a failed call means: a portal without this interface, a refusal by
// its permission store, or a broken exchange.
PointerDevicePort::Refusal refusalFor(const QDBusError& error) {
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
    case QDBusError::UnknownObject:
        return PointerDevicePort::Refusal::Missing;
    default:
        break;
    }
    if (error.name() == QLatin1String("org.freedesktop.portal.Error.NotAllowed"))
        return PointerDevicePort::Refusal::Declined;
    return PointerDevicePort::Refusal::Lost;
}

// The session handle comes as a string, or from some portals as a path.
QString pathIn(const QVariant& v) {
    if (v.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return v.value<QDBusObjectPath>().path();
    return v.toString();
}
} // namespace

PortalRemoteDesktop::PortalRemoteDesktop(std::shared_ptr<RestoreTokenPort> tokens,
                                         QDBusConnection bus)
    : tokens_(std::move(tokens)), bus_(std::move(bus)) {
    questionUp_ = new QTimer(this);
    questionUp_->setSingleShot(true);
    questionUp_->setInterval(kQuestionUpMs);
    connect(questionUp_, &QTimer::timeout, this, &PortalRemoteDesktop::onQuestionUp);
    if (!bus_.isConnected()) {
        state_ = State::Refused;
        refusal_ = Refusal::Missing;
        return;
    }
    watcher_ =
        new QDBusServiceWatcher(kService, bus_, QDBusServiceWatcher::WatchForUnregistration, this);
    connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this,
            &PortalRemoteDesktop::onPortalGone);
    probe();
}

PortalRemoteDesktop::~PortalRemoteDesktop() {
    // A question still open is withdrawn; a session ends with us.
    if (!requestPath_.isEmpty())
        bus_.send(QDBusMessage::createMethodCall(kService, requestPath_, kRequestInterface,
                                                 QStringLiteral("Close")));
    closeSession();
}

bool PortalRemoteDesktop::available() const {
    return state_ != State::Refused;
}

QString PortalRemoteDesktop::newToken() {
    return QStringLiteral("tavrin_%1").arg(++tokenSerial);
}

void PortalRemoteDesktop::probe() {
    state_ = State::Probing;
    QDBusMessage ask = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("GetAll"));
    ask << kInterface;
    const unsigned serial = ++serial_;
    callLater(bus_, this, ask, [this, serial](QDBusPendingCallWatcher& w) {
        if (serial != serial_ || state_ != State::Probing)
            return;
        const QDBusPendingReply<QVariantMap> reply = w;
        if (!reply.isValid()) {
            refuse(Refusal::Missing);
            return;
        }
        const QVariantMap properties = reply.value();
        const QVariant types = properties.value(QStringLiteral("AvailableDeviceTypes"));
        if (types.isValid() && !(types.toUInt() & kPointer)) {
            refuse(Refusal::Missing);
            return;
        }
        version_ = properties.value(QStringLiteral("version")).toUInt();
        state_ = State::Present;
        if (!pending_.empty())
            createSession();
    });
}

void PortalRemoteDesktop::listenAt(const QString& path) {
    stopListening();
    requestPath_ = path;
    bus_.connect(kService, requestPath_, kRequestInterface, QStringLiteral("Response"), this,
                 SLOT(onResponse(QDBusMessage)));
}

void PortalRemoteDesktop::stopListening() {
    if (requestPath_.isEmpty())
        return;
    bus_.disconnect(kService, requestPath_, kRequestInterface, QStringLiteral("Response"), this,
                    SLOT(onResponse(QDBusMessage)));
    requestPath_.clear();
}

void PortalRemoteDesktop::request(QDBusMessage call, const QString& token) {
    // The portal puts the request object at a path made of our name on the
    // bus and the token, so the answer is listened for before the call: it
    // may come before the call's own reply.
    QString sender = bus_.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    listenAt(QStringLiteral("%1/request/%2/%3").arg(kPath, sender, token));
    const unsigned serial = ++serial_;
    callLater(bus_, this, call, [this, serial](QDBusPendingCallWatcher& w) {
        if (serial != serial_)
            return;
        const QDBusPendingReply<QDBusObjectPath> reply = w;
        if (!reply.isValid()) {
            refuse(refusalFor(reply.error()));
            return;
        }
        // An older portal picks a path of its own.
        if (reply.value().path() != requestPath_)
            listenAt(reply.value().path());
    });
}

void PortalRemoteDesktop::createSession() {
    state_ = State::Creating;
    const QString token = newToken();
    QDBusMessage call = portalCall(QStringLiteral("CreateSession"));
    call << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("session_handle_token"), newToken()}};
    request(call, token);
}

void PortalRemoteDesktop::selectDevices() {
    state_ = State::Selecting;
    const QString token = newToken();
    QVariantMap options{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("types"), kPointer}};
    if (version_ >= kPersistVersion) {
        options.insert(QStringLiteral("persist_mode"), kUntilRevoked);
        const QString kept = tokens_ ? tokens_->load() : QString();
        if (!kept.isEmpty())
            options.insert(QStringLiteral("restore_token"), kept);
    }
    QDBusMessage call = portalCall(QStringLiteral("SelectDevices"));
    call << QVariant::fromValue(QDBusObjectPath(sessionPath_)) << options;
    request(call, token);
}

void PortalRemoteDesktop::start() {
    state_ = State::Starting;
    questionUp_->start();
    const QString token = newToken();
    QDBusMessage call = portalCall(QStringLiteral("Start"));
    // No parent window: the desktop centres its question.
    call << QVariant::fromValue(QDBusObjectPath(sessionPath_)) << QString()
         << QVariantMap{{QStringLiteral("handle_token"), token}};
    request(call, token);
}

void PortalRemoteDesktop::onQuestionUp() {
    if (state_ != State::Starting)
        return;
    asking_ = true;
    changed();
}

PointerDevicePort::Refusal PortalRemoteDesktop::endedBeforeUse() const {
    const bool tooSoon = state_ == State::Starting ? !asking_
                         : state_ == State::Started
                             ? sinceStarted_.isValid() && !sinceStarted_.hasExpired(kQuestionUpMs)
                             : false;
    return tooSoon ? Refusal::Unasked : Refusal::Lost;
}

void PortalRemoteDesktop::onResponse(const QDBusMessage& response) {
    if (response.path() != requestPath_ || response.arguments().size() < 2)
        return;
    stopListening();
    ++serial_; // the call's own reply, if still to come, changes nothing now
    const unsigned code = response.arguments().at(0).toUInt();
    const QVariantMap results = qdbus_cast<QVariantMap>(response.arguments().at(1));
    if (code == 1) { // the user said no
        refuse(Refusal::Declined);
        return;
    }
    if (code != 0) { // ended some other way: a question a person dismissed is a no
        refuse(state_ == State::Starting && asking_ ? Refusal::Declined : endedBeforeUse());
        return;
    }
    switch (state_) {
    case State::Creating:
        sessionPath_ = pathIn(results.value(QStringLiteral("session_handle")));
        if (sessionPath_.isEmpty()) {
            refuse(Refusal::Lost);
            return;
        }
        bus_.connect(kService, sessionPath_, kSessionInterface, QStringLiteral("Closed"), this,
                     SLOT(onSessionClosed()));
        selectDevices();
        return;
    case State::Selecting:
        start();
        return;
    case State::Starting: {
        const QVariant devices = results.value(QStringLiteral("devices"));
        if (devices.isValid() && !(devices.toUInt() & kPointer)) {
            refuse(Refusal::Declined); // consent without the pointer
            return;
        }
        // A token is good for one start: the new one replaces it, and none
        // means the next run asks.
        if (version_ >= kPersistVersion && tokens_)
            tokens_->save(results.value(QStringLiteral("restore_token")).toString());
        state_ = State::Started;
        sinceStarted_.start();
        questionUp_->stop();
        if (std::exchange(asking_, false))
            changed();
        flushPending();
        return;
    }
    default:
        return;
    }
}

void PortalRemoteDesktop::onSessionClosed() {
    // The desktop ended it (the user stopped the sharing, or it restarted).
    bus_.disconnect(kService, sessionPath_, kSessionInterface, QStringLiteral("Closed"), this,
                    SLOT(onSessionClosed()));
    sessionPath_.clear();
    refuse(endedBeforeUse());
}

void PortalRemoteDesktop::onPortalGone() {
    if (state_ == State::Refused)
        return;
    sessionPath_.clear(); // went with it
    refuse(Refusal::Lost);
}

void PortalRemoteDesktop::refuse(Refusal why) {
    ++serial_;
    stopListening();
    closeSession();
    pending_.clear();
    questionUp_->stop();
    asking_ = false;
    sinceStarted_.invalidate();
    state_ = State::Refused;
    refusal_ = why;
    changed();
}

void PortalRemoteDesktop::closeSession() {
    if (sessionPath_.isEmpty())
        return;
    bus_.disconnect(kService, sessionPath_, kSessionInterface, QStringLiteral("Closed"), this,
                    SLOT(onSessionClosed()));
    bus_.send(QDBusMessage::createMethodCall(kService, sessionPath_, kSessionInterface,
                                             QStringLiteral("Close")));
    sessionPath_.clear();
}

void PortalRemoteDesktop::askAgain() {
    if (state_ != State::Refused || !bus_.isConnected())
        return;
    refusal_ = Refusal::None;
    probe();
    changed();
}

bool PortalRemoteDesktop::moveBy(int dx, int dy) {
    switch (state_) {
    case State::Refused:
        return false;
    case State::Started:
        break;
    case State::Present:
        createSession();
        [[fallthrough]];
    case State::Probing:
    case State::Creating:
    case State::Selecting:
    case State::Starting:
        pending_.add(dx, dy);
        return true;
    }
    QDBusMessage move = portalCall(QStringLiteral("NotifyPointerMotion"));
    move << QVariant::fromValue(QDBusObjectPath(sessionPath_)) << QVariantMap() << double(dx)
         << double(dy);
    return bus_.send(move); // no reply is awaited
}

void PortalRemoteDesktop::flushPending() {
    for (const auto& [dx, dy] : pending_.take())
        moveBy(dx, dy);
}
