// The compositors' own pointer devices against the real headless sessions
// that scripts/test.sh starts (scripts/wayland-sessions.sh). TAVRIN_TEST_SESSION
// names the session:
//   gnome  headless mutter (TAVRIN_GNOME_WAYLAND, TAVRIN_GNOME_BUS): mutter's
//          remote desktop moves the pointer, the wlroots device finds nothing
//   sway   headless sway (TAVRIN_SWAY_WAYLAND), on a private session bus:
//          the wlroots device moves the pointer, mutter's remote desktop
//          finds nothing
// A full-screen window of the test's own on the same compositor sees where
// the pointer goes: its coordinates are the layout's.
#include "platform/pointer/wayland/MutterRemoteDesktop.h"
#include "platform/pointer/wayland/WlrVirtualPointer.h"

#include <QApplication>
#include <QDBusConnection>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

namespace {

QByteArray session() {
    return qgetenv("TAVRIN_TEST_SESSION");
}

// A plain full-screen window that records where it sees the pointer.
class WatchWindow : public QWidget {
public:
    WatchWindow() {
        setMouseTracking(true);
        setAutoFillBackground(true);
    }
    QList<QPoint> seen;
    QPoint last() const { return seen.isEmpty() ? QPoint(-1, -1) : seen.last(); }

protected:
    void mouseMoveEvent(QMouseEvent* event) override { seen << event->position().toPoint(); }
};

} // namespace

class TestWaylandDevices : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY2((session() == "gnome" || session() == "sway") &&
                     !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"),
                 "run through scripts/test.sh, which starts the Wayland sessions");
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
        window_.showFullScreen();
        QVERIFY(QTest::qWaitForWindowExposed(&window_));
        QTRY_COMPARE(window_.size(), window_.windowHandle()->screen()->size());
        QTest::qWait(300); // mapped full-screen
    }

    // Mutter's remote desktop: moves asked for before its session has
    // started are held and then sent in order, so the first push into the
    // corner lands there; after it, each step moves the pointer by exactly
    // the distance asked for.
    void mutterMovesByTheStepsAsked() {
        if (session() != "gnome")
            QSKIP("mutter's own interface");
        MutterRemoteDesktop device;
        QVERIFY(device.available());
        QVERIFY(!device.hasAbsoluteMotion());
        QVERIFY(device.moveBy(-5000, -5000)); // before the session has started
        QVERIFY(device.moveBy(40, 30));
        QTRY_VERIFY(device.started());
        // The pointer's arrival in the window carries no position; the
        // moves after it do. A fresh headless mutter (48) has no pointer
        // until the session brings one, and the window learns of it a while
        // later: it is nudged there and back until it sees the pointer.
        QTest::qWait(300);
        QDeadlineTimer nudging(10000);
        while (window_.seen.isEmpty() && !nudging.hasExpired()) {
            QVERIFY(device.moveBy(1, 1));
            QVERIFY(device.moveBy(-1, -1));
            QTest::qWait(100);
        }
        QVERIFY(device.moveBy(1, 1));
        QTRY_COMPARE(window_.last(), QPoint(41, 31));
        const QList<QPoint> steps{{25, 0}, {0, 35}, {-10, -5}, {300, 200}};
        QPoint at(41, 31);
        for (const QPoint& step : steps) {
            QVERIFY(device.moveBy(step.x(), step.y()));
            at += step;
            QTRY_COMPARE(window_.last(), at);
        }
        // The layout's edges stop it.
        QVERIFY(device.moveBy(-5000, 0));
        QTRY_COMPARE(window_.last(), QPoint(0, at.y()));
        QVERIFY(!device.moveTo(10, 10, ScreenRect{0, 0, 1280, 800}));
    }

    // The wlroots device: a point of the layout lands where asked, and a
    // relative step from there moves it by that much.
    void wlrootsMovesToAndBy() {
        if (session() != "sway")
            QSKIP("the wlroots protocol");
        WlrVirtualPointer device;
        QVERIFY(device.available());
        QVERIFY(device.hasAbsoluteMotion());
        const QSize size = window_.windowHandle()->screen()->size();
        const ScreenRect layout{0, 0, size.width(), size.height()};
        // The pointer's arrival in the window carries no position; the
        // moves after it do.
        QVERIFY(device.moveTo(50, 50, layout));
        QTest::qWait(300);
        for (const QPoint& p : {QPoint(100, 80), QPoint(640, 400), QPoint(5, 700)}) {
            QVERIFY(device.moveTo(p.x(), p.y(), layout));
            QTRY_COMPARE(window_.last(), p);
        }
        QVERIFY(device.moveBy(30, -20));
        QTRY_COMPARE(window_.last(), QPoint(35, 680));
        QVERIFY(device.moveBy(-100, 0)); // the layout's edge stops it
        QTRY_COMPARE(window_.last(), QPoint(0, 680));
    }

    // Each device in the other session finds nothing it can use, says so,
    // and refuses to move.
    void otherSessionsDeviceIsUnavailable() {
        if (session() == "gnome") {
            WlrVirtualPointer device;
            QVERIFY(!device.available());
            QCOMPARE(device.refusal(), PointerDevicePort::Refusal::Missing);
            QVERIFY(!device.moveBy(1, 1));
        } else {
            // sway's session has no mutter on its bus (the test runs on a
            // private session bus of its own, under dbus-run-session).
            QVERIFY(QDBusConnection::sessionBus().isConnected());
            MutterRemoteDesktop device;
            QTRY_VERIFY(!device.available());
            QCOMPARE(device.refusal(), PointerDevicePort::Refusal::Missing);
            QVERIFY(!device.moveBy(1, 1));
        }
    }

private:
    WatchWindow window_;
};

int main(int argc, char** argv) {
    // The session's compositor and bus, before Qt connects to either.
    if (session() == "gnome") {
        qputenv("WAYLAND_DISPLAY", qgetenv("TAVRIN_GNOME_WAYLAND"));
        qputenv("DBUS_SESSION_BUS_ADDRESS", qgetenv("TAVRIN_GNOME_BUS"));
    } else if (session() == "sway") {
        qputenv("WAYLAND_DISPLAY", qgetenv("TAVRIN_SWAY_WAYLAND"));
    }
    qputenv("QT_QPA_PLATFORM", "wayland");
    QTemporaryDir runtime; // the compositors' own folders belong to them
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QApplication app(argc, argv);
    TestWaylandDevices test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_wayland_devices.moc"
