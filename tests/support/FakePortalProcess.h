#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

// The fake remote-desktop portal (tests/platform/pointer/wayland/fake_portal.cpp) run
// on the test's session bus, which must be a private one (the tests run under
// dbus-run-session). Its path comes from TAVRIN_FAKE_PORTAL.
class FakePortalProcess {
public:
    FakePortalProcess() = default;
    FakePortalProcess(const FakePortalProcess&) = delete;
    FakePortalProcess& operator=(const FakePortalProcess&) = delete;
    ~FakePortalProcess() { stop(); }

    // Starts it with `args` and waits until it owns the portal's name.
    bool start(const QStringList& args = {}) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.setWorkingDirectory(workDir_.path()); // whatever it writes stays out of the way
        process_.start(QString::fromLocal8Bit(qgetenv("TAVRIN_FAKE_PORTAL")), args);
        if (!process_.waitForStarted(5000))
            return false;
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            if (QDBusConnection::sessionBus().interface()->isServiceRegistered(kName))
                return true;
            if (process_.state() == QProcess::NotRunning)
                return false;
            QTest::qWait(20);
        }
        return false;
    }

    // Kills it at once, as a crash would.
    void kill() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    void stop() {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(5000))
            kill();
    }

    // What happened so far, one event a line.
    QStringList log() const {
        const QDBusReply<QStringList> reply = control(QStringLiteral("Log"));
        return reply.isValid() ? reply.value() : QStringList{QStringLiteral("no answer")};
    }
    // The events that start with `prefix`.
    QStringList events(const QString& prefix) const {
        return log().filter(
            QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(prefix)));
    }
    int count(const QString& prefix) const { return int(events(prefix).size()); }

    // The answer to the next questions: 0, 1, 2, or -1 to hold them open.
    void setAnswer(int code) { control(QStringLiteral("SetAnswer"), {code}); }
    // Answers the open question.
    void answer(unsigned code) { control(QStringLiteral("Answer"), {code}); }
    // Ends every session, as the desktop does when the user stops sharing.
    void closeSessions() { control(QStringLiteral("CloseSessions")); }

    static inline const QString kName = QStringLiteral("org.freedesktop.portal.Desktop");

private:
    QTemporaryDir workDir_;
    QDBusMessage control(const QString& method, const QVariantList& args = {}) const {
        QDBusMessage call =
            QDBusMessage::createMethodCall(kName, QStringLiteral("/org/tavrin/FakePortal"),
                                           QStringLiteral("org.tavrin.FakePortal"), method);
        call.setArguments(args);
        return QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
    }

    QProcess process_;
};
