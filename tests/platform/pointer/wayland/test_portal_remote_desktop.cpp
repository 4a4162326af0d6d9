// The portal route against the fake portal on a private session bus: the
// requests and their answers, the consent token, and everything that can go
// wrong on the way. Runs under dbus-run-session.
#include "FakePortalProcess.h"
#include "platform/pointer/wayland/PortalRemoteDesktop.h"

#include <QTimer>
#include <QtTest>

namespace {

class MemoryTokens final : public RestoreTokenPort {
public:
    QString load() override { return kept; }
    void save(const QString& token) override {
        kept = token;
        ++saves;
    }
    QString kept;
    int saves = 0;
};

// The token the fake handed out last, from its log.
QString lastIssued(const FakePortalProcess& portal) {
    const QStringList issued = portal.events(QStringLiteral("token issued "));
    return issued.isEmpty() ? QString() : issued.last().section(QLatin1Char(' '), 2);
}

struct Watched {
    explicit Watched(std::shared_ptr<RestoreTokenPort> tokens = {}) : device(std::move(tokens)) {
        device.watchChanges([this] { ++changes; });
    }
    PortalRemoteDesktop device;
    int changes = 0;
};

using Refusal = PointerDevicePort::Refusal;

} // namespace

Q_DECLARE_METATYPE(PointerDevicePort::Refusal)

class TestPortalRemoteDesktop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY2(QDBusConnection::sessionBus().isConnected() &&
                     !qEnvironmentVariableIsEmpty("TAVRIN_FAKE_PORTAL"),
                 "run by ctest, under dbus-run-session");
        QVERIFY2(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
                     FakePortalProcess::kName),
                 "the session bus must be a private one");
    }

    // The user consents: moves asked for while the question was open arrive
    // in order once the session starts, later ones as they come; the program
    // asks for the pointer alone and, where the portal can remember, for the
    // consent to persist and keeps the token it gets.
    void consentGivenMovesArrive_data() {
        QTest::addColumn<unsigned>("version");
        QTest::addColumn<bool>("hold");
        QTest::addColumn<QString>("selected");
        QTest::newRow("version 2, answered") << 2u << false << "select-devices types=2 persist=2";
        QTest::newRow("version 2, question open a while")
            << 2u << true << "select-devices types=2 persist=2";
        QTest::newRow("version 1: nothing to remember")
            << 1u << false << "select-devices types=2 persist=none";
    }
    void consentGivenMovesArrive() {
        QFETCH(unsigned, version);
        QFETCH(bool, hold);
        QFETCH(QString, selected);
        FakePortalProcess portal;
        QVERIFY(portal.start({QStringLiteral("--version"), QString::number(version),
                              QStringLiteral("--answer"),
                              hold ? QStringLiteral("hold") : QStringLiteral("0")}));
        auto tokens = std::make_shared<MemoryTokens>();
        Watched w(tokens);
        QVERIFY(w.device.moveBy(5, 0));
        QVERIFY(w.device.moveBy(-3, 4));
        if (hold) {
            QTRY_COMPARE(portal.count(QStringLiteral("question")), 1);
            // The program runs on while the user thinks: its own timers fire,
            // and moves are taken meanwhile.
            int ticks = 0;
            QTimer timer;
            QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
            timer.start(10);
            QTRY_VERIFY(ticks >= 5);
            QVERIFY(w.device.moveBy(0, 0));
            QVERIFY(w.device.available());
            QVERIFY(!w.device.started());
            QCOMPARE(portal.count(QStringLiteral("motion")), 0);
            portal.answer(0);
        } else {
            QVERIFY(w.device.moveBy(0, 0));
        }
        QTRY_VERIFY(w.device.started());
        QCOMPARE(w.device.version(), version);
        QVERIFY(w.device.moveBy(7, -7));
        QTRY_COMPARE(portal.count(QStringLiteral("motion")), 4);
        QCOMPARE(portal.events(QStringLiteral("motion")),
                 QStringList({"motion 5 0", "motion -3 4", "motion 0 0", "motion 7 -7"}));
        QCOMPARE(portal.events(QStringLiteral("select-devices")), QStringList{selected});
        QCOMPARE(portal.count(QStringLiteral("question")), 1);
        QCOMPARE(portal.count(QStringLiteral("error")), 0);
        if (version >= 2) {
            QVERIFY(!lastIssued(portal).isEmpty());
            QCOMPARE(tokens->kept, lastIssued(portal));
        } else {
            QCOMPARE(tokens->saves, 0);
        }
        QCOMPARE(w.device.refusal(), Refusal::None);
        QCOMPARE(w.changes, 0);
    }

    // The user says no (1), or the question ends some other way (2) before
    // anyone could have seen it: the device says why, sends nothing, and asks
    // once more when told to.
    void refusedAsksAgain_data() {
        QTest::addColumn<unsigned>("code");
        QTest::addColumn<Refusal>("refusal");
        QTest::newRow("declined") << 1u << Refusal::Declined;
        QTest::newRow("could not be asked") << 2u << Refusal::Unasked;
    }
    void refusedAsksAgain() {
        QFETCH(unsigned, code);
        QFETCH(Refusal, refusal);
        FakePortalProcess portal;
        QVERIFY(portal.start({QStringLiteral("--answer"), QString::number(code)}));
        Watched w;
        QVERIFY(w.device.moveBy(1, 1));
        QTRY_COMPARE(w.device.refusal(), refusal);
        QVERIFY(!w.device.available());
        QVERIFY(w.changes >= 1);
        QVERIFY(!w.device.moveBy(2, 2));
        QCOMPARE(portal.count(QStringLiteral("question")), 1);

        portal.setAnswer(0);
        w.device.askAgain();
        QVERIFY(w.device.available());
        QCOMPARE(w.device.refusal(), Refusal::None);
        QVERIFY(w.device.moveBy(3, 3));
        QTRY_VERIFY(w.device.started());
        QTRY_COMPARE(portal.count(QStringLiteral("motion")), 1);
        QCOMPARE(portal.count(QStringLiteral("question")), 2);
        // Nothing from before the refusal comes late.
        QCOMPARE(portal.events(QStringLiteral("motion")), QStringList{"motion 3 3"});
    }

    // The token kept from one run spares the next run the question; a token
    // is good once, so each start keeps the new one; a token the desktop no
    // longer knows only means one more question.
    void tokenSparesTheNextQuestion() {
        FakePortalProcess portal;
        QVERIFY(portal.start({QStringLiteral("--answer"), QStringLiteral("0")}));
        auto tokens = std::make_shared<MemoryTokens>();
        QString first;
        {
            PortalRemoteDesktop run(tokens);
            QVERIFY(run.moveBy(1, 0));
            QTRY_VERIFY(run.started());
            first = tokens->kept;
            QVERIFY(!first.isEmpty());
        }
        QTRY_COMPARE(portal.count(QStringLiteral("session-closed-by-client")), 1);
        portal.setAnswer(1); // a question now would be refused
        {
            PortalRemoteDesktop next(tokens);
            QVERIFY(next.moveBy(2, 0));
            QTRY_VERIFY(next.started());
            QTRY_COMPARE(portal.count(QStringLiteral("motion")), 2);
        }
        QCOMPARE(portal.count(QStringLiteral("question")), 1);
        QCOMPARE(portal.events(QStringLiteral("select-devices")).last(),
                 QStringLiteral("select-devices types=2 persist=2 token=%1 valid").arg(first));
        QCOMPARE(portal.count(QStringLiteral("start restored")), 1);
        QCOMPARE(tokens->kept, lastIssued(portal));
        QVERIFY(tokens->kept != first);

        // The used one again: unknown now, so the user is asked.
        portal.setAnswer(0);
        tokens->kept = first;
        PortalRemoteDesktop stale(tokens);
        QVERIFY(stale.moveBy(3, 0));
        QTRY_VERIFY(stale.started());
        QCOMPARE(portal.events(QStringLiteral("select-devices")).last(),
                 QStringLiteral("select-devices types=2 persist=2 token=%1 unknown").arg(first));
        QCOMPARE(portal.count(QStringLiteral("question")), 2);
        QCOMPARE(tokens->kept, lastIssued(portal));
    }

    // No portal, a portal without the interface, or one that cannot give a
    // pointer: the device says the way is missing, and still does after
    // being asked again.
    void missingPortal_data() {
        QTest::addColumn<QStringList>("portalArgs"); // empty: no portal at all
        QTest::newRow("no portal") << QStringList();
        QTest::newRow("no remote desktop") << QStringList{"--no-remote-desktop"};
        QTest::newRow("keyboard only") << QStringList{"--types", "1"};
    }
    void missingPortal() {
        QFETCH(QStringList, portalArgs);
        FakePortalProcess portal;
        if (!portalArgs.isEmpty())
            QVERIFY(portal.start(portalArgs));
        Watched w;
        QVERIFY(w.device.moveBy(1, 1)); // not known yet: kept
        QTRY_COMPARE(w.device.refusal(), Refusal::Missing);
        QVERIFY(!w.device.available());
        QCOMPARE(w.changes, 1);
        QVERIFY(!w.device.moveBy(1, 1));
        w.device.askAgain();
        QTRY_COMPARE(w.device.refusal(), Refusal::Missing);
        if (!portalArgs.isEmpty()) {
            QCOMPARE(portal.count(QStringLiteral("create-session")), 0);
            QCOMPARE(portal.count(QStringLiteral("question")), 0);
        }
    }

    // The portal goes away mid-run (it crashed), or the desktop ends the
    // session: the device says it lost the way, and a later start makes a
    // new session once a portal is there again.
    void lostMidRun_data() {
        QTest::addColumn<bool>("crash");
        QTest::newRow("portal crashes") << true;
        QTest::newRow("desktop ends the session") << false;
    }
    void lostMidRun() {
        QFETCH(bool, crash);
        auto portal = std::make_unique<FakePortalProcess>();
        QVERIFY(portal->start({QStringLiteral("--answer"), QStringLiteral("0")}));
        Watched w;
        QVERIFY(w.device.moveBy(4, 4));
        QTRY_VERIFY(w.device.started());
        QTRY_COMPARE(portal->count(QStringLiteral("motion")), 1);
        QTest::qWait(700); // a session that ran a while, not one closed as it began
        if (crash) {
            portal->kill();
            portal = std::make_unique<FakePortalProcess>();
        } else {
            portal->closeSessions();
        }
        QTRY_COMPARE(w.device.refusal(), Refusal::Lost);
        QCOMPARE(w.changes, 1);
        QVERIFY(!w.device.moveBy(5, 5));

        if (crash)
            QVERIFY(portal->start({QStringLiteral("--answer"), QStringLiteral("0")}));
        w.device.askAgain();
        QVERIFY(w.device.moveBy(6, 6));
        QTRY_VERIFY(w.device.started());
        QTRY_VERIFY(portal->log().contains(QStringLiteral("motion 6 6")));
        QVERIFY(!portal->log().contains(QStringLiteral("motion 5 5")));
    }

    // While the desktop's question is up the device says it is asking, and
    // stops once it is answered. The answer, or the session's end, tells a
    // "no" from a question no person could have seen: one ended at once, or
    // a session the desktop closed as soon as it began.
    void questionTold_data() {
        QTest::addColumn<QString>("answer"); // "hold": answered by the test
        QTest::addColumn<int>("later");      // the test's answer; -1 closes at once after a yes
        QTest::addColumn<bool>("askedFirst");
        QTest::addColumn<Refusal>("refusal");
        QTest::newRow("yes after a while") << "hold" << 0 << true << Refusal::None;
        QTest::newRow("no after a while") << "hold" << 1 << true << Refusal::Declined;
        QTest::newRow("dismissed after a while") << "hold" << 2 << true << Refusal::Declined;
        QTest::newRow("ended at once") << "2" << 0 << false << Refusal::Unasked;
        QTest::newRow("closed as it began") << "0" << -1 << false << Refusal::Unasked;
    }
    void questionTold() {
        QFETCH(QString, answer);
        QFETCH(int, later);
        QFETCH(bool, askedFirst);
        QFETCH(Refusal, refusal);
        FakePortalProcess portal;
        QVERIFY(portal.start({QStringLiteral("--answer"), answer}));
        Watched w;
        bool everAsking = false;
        w.device.watchChanges([&] { everAsking = everAsking || w.device.asking(); });
        QVERIFY(w.device.moveBy(1, 1));
        if (answer == QLatin1String("hold")) {
            QTRY_VERIFY(w.device.asking());
            QCOMPARE(portal.count(QStringLiteral("question")), 1);
            portal.answer(unsigned(later));
        } else if (later < 0) {
            QTRY_VERIFY(w.device.started());
            portal.closeSessions();
        }
        QTRY_COMPARE(w.device.refusal(), refusal);
        if (refusal == Refusal::None)
            QTRY_VERIFY(w.device.started());
        QVERIFY(!w.device.asking());
        QCOMPARE(everAsking, askedFirst);
    }

    // A program that ends while its question is open withdraws it.
    void endingWithdrawsAnOpenQuestion() {
        FakePortalProcess portal;
        QVERIFY(portal.start({QStringLiteral("--answer"), QStringLiteral("hold")}));
        {
            PortalRemoteDesktop device;
            QVERIFY(device.moveBy(1, 1));
            QTRY_COMPARE(portal.count(QStringLiteral("question")), 1);
        }
        QTRY_COMPARE(portal.count(QStringLiteral("question-withdrawn")), 1);
        QCOMPARE(portal.count(QStringLiteral("motion")), 0);
    }
};

QTEST_GUILESS_MAIN(TestPortalRemoteDesktop)
#include "test_portal_remote_desktop.moc"
