// The ports where no X server can be reached, and the timer port.
#include "platform/qt/QtTimerControl.h"
#include "platform/qt/QtWindowFrame.h"
#include "platform/x11/X11Cursor.h"

#include <QtTest>

class TestPlatformOffline : public QObject {
    Q_OBJECT
private slots:
    // A Wayland session without XWayland: nothing to open, nothing crashes.
    void cursorWithoutXServer() {
        const QByteArray saved = qgetenv("DISPLAY");
        qputenv("DISPLAY", ":4242"); // nothing listens there
        X11Cursor cursor;
        qputenv("DISPLAY", saved);
        QVERIFY(!cursor.available());
        ScreenPoint p{7, 8};
        QVERIFY(!cursor.read(p));
        QCOMPARE(p.x, 7); // untouched
        QCOMPARE(p.y, 8);
        QVERIFY(!cursor.moveTo(10, 10));
    }

    void timerPort() {
        QTimer timer;
        timer.setInterval(10);
        QtTimerControl port(&timer);
        QCOMPARE(timer.timerType(), Qt::PreciseTimer);
        QVERIFY(!port.isActive());
        port.setInterval(100);
        QCOMPARE(timer.interval(), 100);
        port.start();
        QVERIFY(port.isActive() && timer.isActive());
        port.stop();
        QVERIFY(!port.isActive() && !timer.isActive());

        QTimer coarse;
        QtTimerControl coarsePort(&coarse, Qt::CoarseTimer);
        QCOMPARE(coarse.timerType(), Qt::CoarseTimer);
    }

    // The port outlives the objects it was handed without crashing.
    void portsOutliveTheirObjects() {
        auto* timer = new QTimer;
        QtTimerControl timerPort(timer);
        delete timer;
        timerPort.start();
        QVERIFY(!timerPort.isActive());

        auto* widget = new QWidget;
        QtWindowFrame windowPort(widget);
        delete widget;
        ScreenRect r{1, 2, 3, 4};
        QVERIFY(!windowPort.rect(r));
        QCOMPARE(r.right, 3);
        QCOMPARE(windowPort.state(), WindowShowState::Normal);
    }
};

QTEST_MAIN(TestPlatformOffline)
#include "test_platform_offline.moc"
