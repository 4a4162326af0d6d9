// A stand-in for the desktop's remote-desktop portal, for tests on a private
// session bus: no test machine can run a real one without a person to answer
// its consent dialog. It owns org.freedesktop.portal.Desktop and answers as
// the real portal does: every call returns a request object at the path made
// of the caller's name and its handle_token, and the outcome comes later as
// that object's Response signal (0 granted, 1 the user said no, 2 ended some
// other way). Restore tokens are good for one start, as the real ones.
//
//   fake_portal [--version N] [--types BITS] [--answer 0|1|2|hold]
//               [--no-remote-desktop]
//
// --answer is what the "user" answers when asked; hold leaves the question
// open until the test calls Answer. --no-remote-desktop: a portal without
// this interface. The test drives and reads it through
// org.tavrin.FakePortal on /org/tavrin/FakePortal:
//   Log() -> as       what happened, one event a line (see record())
//   SetAnswer(i)      the answer to the next questions (-1: hold)
//   Answer(u)         answers the open question
//   CloseSessions()   ends every session as the desktop would
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QMap>
#include <QSet>
#include <QTimer>
#include <QVariantMap>
#include <cstdio>

namespace {

const QString kRoot = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kRemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kControl = QStringLiteral("org.tavrin.FakePortal");
const QString kControlPath = QStringLiteral("/org/tavrin/FakePortal");

struct Options {
    unsigned version = 2;
    unsigned types = 7; // keyboard, pointer, touchscreen
    int answer = 0;     // -1: hold
    bool remoteDesktop = true;
};

struct Session {
    QString owner; // the caller's unique name
    bool selected = false;
    unsigned persist = 0;
    bool restored = false; // a valid token came with SelectDevices
    bool started = false;
};

QString callerPart(const QString& uniqueName) {
    QString s = uniqueName.mid(1);
    s.replace(QLatin1Char('.'), QLatin1Char('_'));
    return s;
}

class FakePortal final : public QDBusVirtualObject {
public:
    FakePortal(QDBusConnection bus, Options options) : bus_(std::move(bus)), options_(options) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& m, const QDBusConnection&) override {
        if (m.type() != QDBusMessage::MethodCallMessage)
            return false;
        if (m.path() == kControlPath)
            return control(m);
        if (m.interface() == kProperties)
            return properties(m);
        if (m.interface() == kSession && m.member() == QLatin1String("Close")) {
            if (sessions_.remove(m.path()))
                record(QStringLiteral("session-closed-by-client"));
            bus_.send(m.createReply());
            return true;
        }
        if (m.interface() == kRequest && m.member() == QLatin1String("Close")) {
            if (m.path() == openRequest_) {
                openRequest_.clear();
                record(QStringLiteral("question-withdrawn"));
            }
            bus_.send(m.createReply());
            return true;
        }
        if (m.interface() != kRemoteDesktop || m.path() != kRoot || !options_.remoteDesktop)
            return false; // the bus answers "unknown method"
        const QString member = m.member();
        if (member == QLatin1String("CreateSession"))
            return createSession(m);
        if (member == QLatin1String("SelectDevices"))
            return selectDevices(m);
        if (member == QLatin1String("Start"))
            return start(m);
        if (member == QLatin1String("NotifyPointerMotion"))
            return motion(m);
        return false;
    }

private:
    void record(const QString& event) {
        log_ << event;
        std::fprintf(stderr, "fake portal: %s\n", qPrintable(event));
    }

    static QVariantMap mapAt(const QDBusMessage& m, int i) {
        return qdbus_cast<QVariantMap>(m.arguments().value(i));
    }

    void fail(const QDBusMessage& m, const QString& why) {
        record(QStringLiteral("error %1").arg(why));
        bus_.send(m.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.Failed"), why));
    }

    // The request object for the call, at the path its handle_token gives;
    // replies with it unless told not to yet.
    QString requestFor(const QDBusMessage& m, const QVariantMap& options, bool reply = true) {
        const QString token = options.value(QStringLiteral("handle_token")).toString();
        const QString path =
            QStringLiteral("%1/request/%2/%3")
                .arg(kRoot, callerPart(m.service()),
                     token.isEmpty() ? QStringLiteral("t%1").arg(++serial_) : token);
        if (reply)
            bus_.send(m.createReply(QVariant::fromValue(QDBusObjectPath(path))));
        return path;
    }

    // Answers on the request object: after the call's reply, as an answer
    // from a person always comes, or at once.
    void respond(const QString& caller, const QString& path, unsigned code,
                 const QVariantMap& results, bool later = true) {
        const auto send = [=, this] {
            QDBusMessage signal = QDBusMessage::createTargetedSignal(caller, path, kRequest,
                                                                     QStringLiteral("Response"));
            signal << code << results;
            bus_.send(signal);
        };
        if (later)
            QTimer::singleShot(0, send);
        else
            send();
    }

    bool createSession(const QDBusMessage& m) {
        const QVariantMap options = mapAt(m, 0);
        const QString token = options.value(QStringLiteral("session_handle_token")).toString();
        const QString sessionPath =
            QStringLiteral("%1/session/%2/%3").arg(kRoot, callerPart(m.service()), token);
        const QString request = requestFor(m, options);
        sessions_.insert(sessionPath, Session{m.service()});
        record(QStringLiteral("create-session"));
        // The handle goes back as a string, as the interface describes it.
        respond(m.service(), request, 0, {{QStringLiteral("session_handle"), sessionPath}});
        return true;
    }

    bool selectDevices(const QDBusMessage& m) {
        const QString sessionPath = qdbus_cast<QDBusObjectPath>(m.arguments().value(0)).path();
        const QVariantMap options = mapAt(m, 1);
        auto it = sessions_.find(sessionPath);
        if (it == sessions_.end() || it->owner != m.service()) {
            fail(m, QStringLiteral("no such session"));
            return true;
        }
        const QString request = requestFor(m, options);
        it->selected = true;
        it->persist = options.value(QStringLiteral("persist_mode")).toUInt();
        QString event =
            QStringLiteral("select-devices types=%1 persist=%2")
                .arg(options.value(QStringLiteral("types")).toUInt())
                .arg(options.contains(QStringLiteral("persist_mode")) ? QString::number(it->persist)
                                                                      : QStringLiteral("none"));
        if (options.contains(QStringLiteral("restore_token"))) {
            const QString kept = options.value(QStringLiteral("restore_token")).toString();
            it->restored = validTokens_.remove(kept); // good once
            event +=
                QStringLiteral(" token=%1 %2")
                    .arg(kept, it->restored ? QStringLiteral("valid") : QStringLiteral("unknown"));
        }
        record(event);
        respond(m.service(), request, 0, {});
        return true;
    }

    bool start(const QDBusMessage& m) {
        const QString sessionPath = qdbus_cast<QDBusObjectPath>(m.arguments().value(0)).path();
        const QVariantMap options = mapAt(m, 2);
        auto it = sessions_.find(sessionPath);
        if (it == sessions_.end() || it->owner != m.service() || !it->selected) {
            fail(m, QStringLiteral("start without a selected session"));
            return true;
        }
        if (it->restored) {
            // Nothing to ask: the answer goes out before the call's reply,
            // which only a caller that listened before calling sees.
            const QString request = requestFor(m, options, false);
            record(QStringLiteral("start restored"));
            grant(sessionPath, request, false);
            bus_.send(m.createReply(QVariant::fromValue(QDBusObjectPath(request))));
            return true;
        }
        const QString request = requestFor(m, options);
        record(QStringLiteral("question"));
        openRequest_ = request;
        openSession_ = sessionPath;
        if (options_.answer >= 0)
            answer(unsigned(options_.answer));
        return true;
    }

    void answer(unsigned code) {
        if (openRequest_.isEmpty())
            return;
        const QString request = std::exchange(openRequest_, {});
        const QString sessionPath = std::exchange(openSession_, {});
        auto it = sessions_.find(sessionPath);
        if (it == sessions_.end())
            return;
        record(QStringLiteral("answer %1").arg(code));
        if (code == 0) {
            grant(sessionPath, request);
            return;
        }
        const QString caller = it->owner;
        sessions_.erase(it); // a refused session is over
        respond(caller, request, code, {});
    }

    void grant(const QString& sessionPath, const QString& request, bool later = true) {
        Session& s = sessions_[sessionPath];
        s.started = true;
        QVariantMap results{{QStringLiteral("devices"), 2u}};
        if (options_.version >= 2 && s.persist > 0) {
            const QString token = QStringLiteral("token-%1").arg(++serial_);
            validTokens_.insert(token);
            results.insert(QStringLiteral("restore_token"), token);
            record(QStringLiteral("token issued %1").arg(token));
        }
        respond(s.owner, request, 0, results, later);
    }

    bool motion(const QDBusMessage& m) {
        const QString sessionPath = qdbus_cast<QDBusObjectPath>(m.arguments().value(0)).path();
        auto it = sessions_.find(sessionPath);
        if (it == sessions_.end() || it->owner != m.service() || !it->started) {
            fail(m, QStringLiteral("motion outside a started session"));
            return true;
        }
        record(QStringLiteral("motion %1 %2")
                   .arg(m.arguments().value(2).toDouble())
                   .arg(m.arguments().value(3).toDouble()));
        bus_.send(m.createReply());
        return true;
    }

    bool properties(const QDBusMessage& m) {
        const QString iface = m.arguments().value(0).toString();
        if (iface != kRemoteDesktop || !options_.remoteDesktop) {
            bus_.send(
                m.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("No such interface")));
            return true;
        }
        const QVariantMap all{{QStringLiteral("version"), options_.version},
                              {QStringLiteral("AvailableDeviceTypes"), options_.types}};
        if (m.member() == QLatin1String("GetAll")) {
            bus_.send(m.createReply(all));
        } else if (m.member() == QLatin1String("Get")) {
            const QString name = m.arguments().value(1).toString();
            if (!all.contains(name))
                bus_.send(m.createErrorReply(QDBusError::InvalidArgs,
                                             QStringLiteral("No such property")));
            else
                bus_.send(m.createReply(QVariant::fromValue(QDBusVariant(all.value(name)))));
        } else {
            return false;
        }
        return true;
    }

    bool control(const QDBusMessage& m) {
        const QString member = m.member();
        if (member == QLatin1String("Log")) {
            bus_.send(m.createReply(log_));
        } else if (member == QLatin1String("SetAnswer")) {
            options_.answer = m.arguments().value(0).toInt();
            bus_.send(m.createReply());
        } else if (member == QLatin1String("Answer")) {
            bus_.send(m.createReply());
            answer(m.arguments().value(0).toUInt());
        } else if (member == QLatin1String("CloseSessions")) {
            bus_.send(m.createReply());
            for (auto it = sessions_.begin(); it != sessions_.end(); it = sessions_.erase(it)) {
                QDBusMessage closed = QDBusMessage::createTargetedSignal(
                    it->owner, it.key(), kSession, QStringLiteral("Closed"));
                closed << QVariantMap();
                bus_.send(closed);
                record(QStringLiteral("session-closed-by-portal"));
            }
        } else {
            return false;
        }
        return true;
    }

    QDBusConnection bus_;
    Options options_;
    QMap<QString, Session> sessions_;
    QSet<QString> validTokens_;
    QStringList log_;
    QString openRequest_;
    QString openSession_;
    unsigned serial_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options options;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args.at(i);
        const QString next = args.value(i + 1);
        if (a == QLatin1String("--version")) {
            options.version = next.toUInt();
            ++i;
        } else if (a == QLatin1String("--types")) {
            options.types = next.toUInt();
            ++i;
        } else if (a == QLatin1String("--answer")) {
            options.answer = next == QLatin1String("hold") ? -1 : next.toInt();
            ++i;
        } else if (a == QLatin1String("--no-remote-desktop")) {
            options.remoteDesktop = false;
        } else {
            std::fprintf(stderr, "fake portal: unknown argument %s\n", qPrintable(a));
            return 2;
        }
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    FakePortal portal(bus, options);
    if (!bus.registerVirtualObject(kRoot, &portal, QDBusConnection::SubPath) ||
        !bus.registerVirtualObject(kControlPath, &portal, QDBusConnection::SingleNode) ||
        !bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        std::fprintf(stderr, "fake portal: cannot register on the session bus\n");
        return 1;
    }
    return app.exec();
}
