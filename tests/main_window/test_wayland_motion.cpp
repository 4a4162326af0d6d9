// The main window moving the real pointer of a headless Wayland session, as a
// native Wayland client, and under GNOME through XWayland as well (Qt picks
// its Wayland plugin where qt6-wayland is installed, else XWayland).
// TAVRIN_TEST_SESSION names the session:
//   gnome  headless mutter (TAVRIN_GNOME_WAYLAND, TAVRIN_GNOME_BUS)
//   gnome-xwayland  the same, with Qt on mutter's XWayland
//          (TAVRIN_GNOME_DISPLAY, TAVRIN_GNOME_XAUTHORITY)
//   sway   headless sway (TAVRIN_SWAY_WAYLAND)
//   kde    headless KWin with its desktop portal (TAVRIN_KDE_WAYLAND,
//          TAVRIN_KDE_BUS); this build-tree program is not listed in an
//          installed desktop entry, so KWin withholds its fake input
//   none   mutter's compositor but a session bus without mutter: no way in
// scripts/test.sh starts the sessions (scripts/wayland-sessions.sh).
#include "FakeBrowser.h"
#include "PointerTurns.h"
#include "RunProbe.h"
#include "WaylandIdleWatch.h"
#include "main_window/frmMain.h"
#include "platform/pointer/route/PointerDeviceChain.h"
#include "platform/pointer/route/PointerRoute.h"
#include "platform/pointer/wayland/KWinFakeInput.h"
#include "platform/pointer/wayland/MutterRemoteDesktop.h"
#include "platform/pointer/wayland/PortalRemoteDesktop.h"
#include "platform/pointer/wayland/WlrVirtualPointer.h"
#include "platform/qt/QtWindowFrame.h"
#include "platform/qt/XWaylandInput.h"
#include "platform/session/DesktopSessionReader.h"
#include "ui_frmMain.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>
#include <atomic>
#include <thread>

namespace {

QByteArray session() {
    return qgetenv("TAVRIN_TEST_SESSION");
}
bool xwayland() {
    return session() == "gnome-xwayland";
}
// Headless mutter, with Qt on either platform.
bool gnome() {
    return session() == "gnome" || xwayland();
}

frmMain::Platform realPointer() {
    frmMain::Platform p;
    p.windowFrame = makeQtWindowFrame;
    p.session = currentDesktopSession();
    PointerRoute route = choosePointerRoute(p.session);
    p.cursor = std::move(route.cursor);
    p.pointerDevice = std::move(route.device);
    p.browsers = std::make_unique<NoBrowsers>();
    return p;
}

// Records where a window receives the pointer, in its own coordinates, as the
// compositor reports it.
class PointerLog : public QObject {
public:
    struct Sighting {
        qint64 ms;
        QPoint at;
    };
    explicit PointerLog(QWindow* window) : window_(window) {
        clock_.start();
        window->installEventFilter(this);
    }
    ~PointerLog() override {
        if (window_)
            window_->removeEventFilter(this);
    }
    QList<Sighting> sightings;
    qint64 elapsed() const { return clock_.elapsed(); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Enter events carry no position on Wayland; the motion follows.
        if (event->type() == QEvent::MouseMove)
            sightings.append(
                {clock_.elapsed(), static_cast<QMouseEvent*>(event)->position().toPoint()});
        return false;
    }

private:
    QPointer<QWindow> window_;
    QElapsedTimer clock_;
};

// Where the pointer was seen, in order.
QList<QPoint> positions(const QList<PointerLog::Sighting>& seen) {
    QList<QPoint> at;
    for (const PointerLog::Sighting& s : seen)
        at << s.at;
    return at;
}

// The session's own idle time: GNOME's idle monitor, swayidle's verdict, or
// KWin's idle notifications (idle after 2 s without input).
class IdleWatch {
public:
    IdleWatch() {
        if (session() == "kde") {
            kwin_ = std::make_unique<WaylandIdleWatch>(qEnvironmentVariable("TAVRIN_KDE_WAYLAND"),
                                                       2000);
        } else if (gnome()) {
            bus_ = QDBusConnection::connectToBus(qEnvironmentVariable("TAVRIN_GNOME_BUS"),
                                                 QStringLiteral("idle-watch"));
        } else {
            // Prints a line when the seat has been idle for 2 s, and when the
            // idle time ends.
            swayidle_.setProcessChannelMode(QProcess::MergedChannels);
            swayidle_.start(QStringLiteral("swayidle"),
                            {QStringLiteral("-w"), QStringLiteral("timeout"), QStringLiteral("2"),
                             QStringLiteral("echo TAVRIN-IDLE"), QStringLiteral("resume"),
                             QStringLiteral("echo TAVRIN-ACTIVE")});
        }
    }
    ~IdleWatch() {
        swayidle_.terminate();
        swayidle_.waitForFinished(2000);
        QDBusConnection::disconnectFromBus(QStringLiteral("idle-watch"));
    }
    bool ok() {
        if (session() == "kde")
            return kwin_->ok();
        return gnome() ? idleMs() >= 0 : swayidle_.waitForStarted(3000);
    }
    // GNOME: the most the idle time reached while `busy` ran, polled every
    // 50 ms on a thread of its own so the polls never hold up the window.
    template <typename Busy> qint64 worstIdleWhile(Busy busy) {
        std::atomic<bool> done{false};
        std::atomic<qint64> worst{0};
        std::thread poller([&] {
            while (!done) {
                worst = std::max<qint64>(worst, idleMs());
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        busy();
        done = true;
        poller.join();
        return worst;
    }
    // GNOME: milliseconds since the last input; -1 on failure.
    qint64 idleMs() {
        const QDBusReply<quint64> reply = bus_.call(QDBusMessage::createMethodCall(
            QStringLiteral("org.gnome.Mutter.IdleMonitor"),
            QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
            QStringLiteral("org.gnome.Mutter.IdleMonitor"), QStringLiteral("GetIdletime")));
        return reply.isValid() ? qint64(reply.value()) : -1;
    }
    // sway, KWin: how often the 2-s idle timeout has fired so far.
    int idleFired() {
        if (kwin_)
            return kwin_->idledSince(0);
        output_ += swayidle_.readAll();
        return output_.count("TAVRIN-IDLE");
    }
    // KWin: idle now, as it last said.
    bool idleNow() const { return kwin_ && kwin_->idleNow(); }

private:
    QDBusConnection bus_{QString()};
    QProcess swayidle_;
    QByteArray output_;
    std::unique_ptr<WaylandIdleWatch> kwin_;
};

// The test's own way to the pointer in its session, standing in for the
// user's hand.
std::unique_ptr<PointerDevicePort> hand() {
    if (gnome())
        return std::make_unique<MutterRemoteDesktop>();
    if (session() == "kde")
        return std::make_unique<PortalRemoteDesktop>();
    return std::make_unique<WlrVirtualPointer>();
}

// True once `hand` moves the pointer itself rather than holding the moves
// until the desktop has let it.
bool handReady(PointerDevicePort& hand) {
    if (!hand.moveBy(0, 0) || !hand.available())
        return false;
    if (auto* mutter = dynamic_cast<MutterRemoteDesktop*>(&hand))
        return mutter->started();
    if (auto* portal = dynamic_cast<PortalRemoteDesktop*>(&hand))
        return portal->started();
    return true;
}

// Stands in for the user's hand: a pointer device of the test's own sweeps the
// screen until `window` sees the pointer, as a user would bring it over the
// window to press Start. Native Wayland windows cannot learn their place.
bool bringPointerOver(QWindow* window, PointerDevicePort& hand) {
    PointerLog log(window);
    const ScreenRect layout{0, 0, 1280, 800};
    const auto put = [&](int x, int y) {
        if (hand.hasAbsoluteMotion()) {
            hand.moveTo(x, y, layout);
        } else {
            // The last pixel as a step of its own: KWin tells a window of a
            // pointer that jumps in only that it entered, and of a step
            // inside it where it is.
            hand.moveBy(-5000, -5000);
            hand.moveBy(x - 1, y);
            hand.moveBy(1, 0);
        }
    };
    // A sighting may come late, after the next step: it counts once one
    // more nudge from where the pointer is now is seen as well.
    const auto stillOver = [&](int x, int y) {
        const qsizetype seen = log.sightings.size();
        put(x + 1, y + 1);
        QTest::qWait(500);
        return log.sightings.size() > seen;
    };
    int lastX = 0, lastY = 0;
    for (int y = 30; y < 800; y += 60) {
        for (int x = 40; x < 1280; x += 80) {
            put(x, y);
            QTest::qWait(80);
            if (!log.sightings.isEmpty()) {
                if (stillOver(x, y) || stillOver(lastX, lastY))
                    return true;
                log.sightings.clear();
            }
            lastX = x;
            lastY = y;
        }
    }
    return false;
}

} // namespace

class TestWaylandMotion : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY2(!session().isEmpty() && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"),
                 "run through scripts/test.sh, which starts the Wayland sessions");
        QCOMPARE(QGuiApplication::platformName(),
                 xwayland() ? QStringLiteral("xcb") : QStringLiteral("wayland"));
    }

    // The session picks the compositor's own device, though an X server is
    // offered as well (the test script's Xvfb stands in for XWayland): the
    // same one whether the session names its desktop, as GNOME, KDE Plasma
    // and sway do, and its own way is tried first, or names none.
    void routeFollowsTheSession_data() {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<int>("kind");
        using Kind = DesktopSession::Kind;
        if (gnome())
            QTest::newRow("desktop named") << QStringLiteral("GNOME") << int(Kind::Gnome);
        else if (session() == "kde")
            QTest::newRow("desktop named") << QStringLiteral("KDE") << int(Kind::Kde);
        else if (session() == "sway")
            QTest::newRow("desktop named") << QStringLiteral("sway") << int(Kind::Wlroots);
        QTest::newRow("no desktop named") << QString() << int(Kind::OtherWayland);
    }
    void routeFollowsTheSession() {
        QFETCH(QString, desktop);
        QFETCH(int, kind);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
        environment.remove(QStringLiteral("SWAYSOCK"));
        if (!desktop.isEmpty())
            environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), desktop);
        const DesktopSession desktopSession =
            readDesktopSession(environment, QGuiApplication::platformName());
        QCOMPARE(int(desktopSession.kind), kind);
        PointerRoute route = choosePointerRoute(desktopSession);
        QVERIFY(!route.cursor);
        QVERIFY(route.device);
        if (session() == "sway") {
            QVERIFY(dynamic_cast<WlrVirtualPointer*>(route.device.get()));
            QVERIFY(route.device->available());
        } else if (session() == "kde") {
            // KWin keeps its fake input from a program no installed entry
            // lists: the portal it is, and on this KWin it asks no one.
            QVERIFY(!KWinFakeInput().available());
            auto* chain = dynamic_cast<PointerDeviceChain*>(route.device.get());
            QVERIFY(chain);
            QTRY_VERIFY_WITH_TIMEOUT(dynamic_cast<PortalRemoteDesktop*>(&chain->current()), 5000);
            auto* portal = static_cast<PortalRemoteDesktop*>(&chain->current());
            QTRY_VERIFY_WITH_TIMEOUT(portal->moveBy(0, 0) && portal->started(), 10000);
            QVERIFY(chain->available());
        } else {
            // GNOME's interface first; the portal only once it is missing.
            auto* chain = dynamic_cast<PointerDeviceChain*>(route.device.get());
            QVERIFY(chain);
            if (gnome()) {
                auto* mutter = dynamic_cast<MutterRemoteDesktop*>(&chain->current());
                QVERIFY(mutter);
                QTRY_VERIFY(mutter->moveBy(0, 0) && mutter->started());
                QVERIFY(&chain->current() == mutter);
            } else {
                QTRY_VERIFY(!chain->available());
                QVERIFY(dynamic_cast<PortalRemoteDesktop*>(&chain->current()));
                QCOMPARE(chain->refusal(), PointerDevicePort::Refusal::Missing);
            }
        }
    }

    // Start moves the compositor's pointer inside the window, turning at its
    // edges; the session never goes idle while it moves, and does after Stop.
    void movesInsideTheWindowAndKeepsTheSessionAwake() {
        if (session() == "none")
            return; // below
        IdleWatch idle;
        QVERIFY(idle.ok());
        frmMain w(realPointer());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        PointerLog log(w.windowHandle());
        // Straight lines with big steps, so the edges come soon.
        w.ui().slRandomize->setValue(0);
        RunProbe::change(w.run(), [](MainWindowState& s) {
            s.MouseSpeed = 25;
            s.StepX = 25;
            s.StepY = 15;
        });
        const qint64 moveIntervalMs = (w.run().state().DelayTicks + 1) * 100;

        if (session() != "sway") {
            // The pointer as a user leaves it after clicking Start. (On sway
            // the window sits where it is first guessed, in the middle.)
            std::unique_ptr<PointerDevicePort> user = hand();
            QTRY_VERIFY_WITH_TIMEOUT(handReady(*user), 10000);
            QVERIFY(bringPointerOver(w.windowHandle(), *user));
            if (gnome())
                QTRY_VERIFY_WITH_TIMEOUT(idle.idleMs() > 1000, 5000);
        }
        // KWin: idle before Start, so the run is seen to end it.
        if (session() == "kde")
            QTRY_VERIFY_WITH_TIMEOUT(idle.idleNow(), 5000);
        const int idledBefore = idle.idleFired();
        const qint64 startedAt = log.elapsed();
        w.run().cbStart_Click();
        QVERIFY(w.run().moverTimer().isActive());
        QTest::qWait(500); // the first move
        if (session() == "kde")
            QVERIFY(!idle.idleNow()); // the first move was input
        const auto run = [] { QTest::qWait(7500); };
        const qint64 worstIdle = gnome() ? idle.worstIdleWhile(run) : (run(), 0);
        if (gnome())
            QVERIFY2(worstIdle <= moveIntervalMs + 200,
                     qPrintable(QStringLiteral("idle reached %1 ms").arg(worstIdle)));
        else
            QCOMPARE(idle.idleFired(), idledBefore);

        // Seen by the window: it moved across the window, to within two steps
        // of either side, and turned at both; it was never away for long.
        QList<PointerLog::Sighting> seen;
        for (const auto& s : log.sightings)
            if (s.ms > startedAt)
                seen << s;
        QVERIFY2(seen.size() >= 8, qPrintable(QString::number(seen.size())));
        int minX = 1 << 20, maxX = -minX;
        qint64 longestAway = 0;
        for (int i = 0; i < seen.size(); ++i) {
            minX = std::min(minX, seen[i].at.x());
            maxX = std::max(maxX, seen[i].at.x());
            if (i > 0)
                longestAway = std::max(longestAway, seen[i].ms - seen[i - 1].ms);
        }
        QVERIFY2(minX < 2 * 25 && maxX > w.width() - 2 * 25,
                 qPrintable(QStringLiteral("x from %1 to %2").arg(minX).arg(maxX)));
        const int turns = horizontalTurns(positions(seen));
        QVERIFY2(turns >= 2, qPrintable(QString::number(turns)));
        // Out at a corner: up to two steps past each edge, there and back,
        // with the window's frame to cross as well; the two edges' excursions
        // one after the other where the window's height puts them so. Under
        // KWin the window heard of the pointer's return later: 2.01 s was
        // seen against 2.0 s (ten intervals) on a busy machine.
        const qint64 awaySteps = session() == "kde" ? 14 : 12;
        QVERIFY2(longestAway <= awaySteps * moveIntervalMs,
                 qPrintable(QString::number(longestAway)));

        w.run().cbStart_Click();
        QVERIFY(!w.run().moverTimer().isActive());
        if (gnome()) {
            QTest::qWait(1500);
            QVERIFY2(idle.idleMs() >= 1200, qPrintable(QString::number(idle.idleMs())));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(idle.idleFired() == idledBefore + 1, 4000);
        }
        w.close();
    }

    // Minimized, the pointer roams the screen: a window filling the screen
    // beneath sees it go far beyond the main window, near every edge. (sway
    // has no minimized windows: the window stays in view, and the pointer
    // roams all the same.)
    void minimizedRoamsTheScreen() {
        if (session() == "none")
            return;
        QWidget below;
        below.setWindowTitle(QStringLiteral("below"));
        below.setMouseTracking(true);
        below.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&below));
        QTest::qWait(300);
        PointerLog roam(below.windowHandle());

        frmMain w(realPointer());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        std::unique_ptr<PointerDevicePort> user = hand();
        QTRY_VERIFY_WITH_TIMEOUT(handReady(*user), 10000);
        QVERIFY(bringPointerOver(w.windowHandle(), *user));
        w.ui().slRandomize->setValue(0);
        RunProbe::change(w.run(), [](MainWindowState& s) {
            s.MouseSpeed = 90;
            s.StepX = 90;
            s.StepY = 60;
        });
        w.run().cbStart_Click();
        QTest::qWait(400);
        // Its own button, the one way to minimize it (its title bar has none).
        QTest::mouseClick(w.ui().cbMinimize, Qt::LeftButton);
        QTest::qWait(6000);
        w.run().cbStart_Click();

        const QSize screen = below.size();
        int minX = 1 << 20, maxX = -minX, minY = minX, maxY = maxX;
        for (const auto& s : roam.sightings) {
            minX = std::min(minX, s.at.x());
            maxX = std::max(maxX, s.at.x());
            minY = std::min(minY, s.at.y());
            maxY = std::max(maxY, s.at.y());
        }
        QVERIFY2(minX < 100 && maxX > screen.width() - 100 && minY < 100 &&
                     maxY > screen.height() - 100,
                 qPrintable(QStringLiteral("x %1..%2, y %3..%4 of %5x%6")
                                .arg(minX)
                                .arg(maxX)
                                .arg(minY)
                                .arg(maxY)
                                .arg(screen.width())
                                .arg(screen.height())));
        w.close();
    }

    // No way to move the pointer: Start says so in one sentence on the hint
    // line, and the timers run as they would.
    void withoutARouteStartSaysSo() {
        if (session() != "none")
            return;
        frmMain w(realPointer());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::qWait(200); // the bus has answered
        w.run().cbStart_Click();
        QCOMPARE(w.ui().lblTop->text(), QStringLiteral("The pointer cannot be moved here."));
        QVERIFY(w.run().moverTimer().isActive());
        QVERIFY(w.run().browseTimer().isActive());
        QTest::qWait(1000); // ticks that move nothing, quietly
        w.run().cbStart_Click();
        QVERIFY(!w.run().moverTimer().isActive());
    }
};

int main(int argc, char** argv) {
    // The session's compositor and bus, before Qt connects to either.
    const QByteArray which = session();
    if (which == "gnome" || which == "gnome-xwayland" || which == "none") {
        qputenv("WAYLAND_DISPLAY", qgetenv("TAVRIN_GNOME_WAYLAND"));
        qputenv("DBUS_SESSION_BUS_ADDRESS",
                which == "none" ? "unix:path=/nonexistent" : qgetenv("TAVRIN_GNOME_BUS"));
    } else if (which == "sway") {
        qputenv("WAYLAND_DISPLAY", qgetenv("TAVRIN_SWAY_WAYLAND"));
    } else if (which == "kde") {
        qputenv("WAYLAND_DISPLAY", qgetenv("TAVRIN_KDE_WAYLAND"));
        qputenv("DBUS_SESSION_BUS_ADDRESS", qgetenv("TAVRIN_KDE_BUS"));
    }
    if (xwayland()) {
        qputenv("DISPLAY", qgetenv("TAVRIN_GNOME_DISPLAY"));
        qputenv("XAUTHORITY", qgetenv("TAVRIN_GNOME_XAUTHORITY"));
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "wayland");
    }
    QTemporaryDir runtime; // the compositors' own folders belong to them
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    CoreInputOnXWayland coreInput; // as the program asks Qt for its input
    QApplication app(argc, argv);
    coreInput.release();
    TestWaylandMotion test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_wayland_motion.moc"
