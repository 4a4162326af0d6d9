// The ports where no X server can be reached, and the window port.
#include "platform/pointer/x11/X11Cursor.h"
#include "platform/qt/QtWindowFrame.h"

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

    // The window port outlives the window it was handed without crashing.
    void windowPortOutlivesItsWindow() {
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
