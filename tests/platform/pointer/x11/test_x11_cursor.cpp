// Needs a real X server on $DISPLAY with a window manager (for minimize).
#include "platform/pointer/x11/X11Cursor.h"
#include "platform/qt/QtWindowFrame.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QWidget>
#include <QtTest>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <thread>

// A second, independent client that watches what X11Cursor does.
class Observer {
public:
    Observer() : display_(XOpenDisplay(nullptr)) {}
    ~Observer() {
        if (display_)
            XCloseDisplay(display_);
    }
    bool ok() const { return display_ != nullptr; }
    QPoint pointer() {
        Window root = 0, child = 0;
        int x = 0, y = 0, wx = 0, wy = 0;
        unsigned int mask = 0;
        XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &x, &y, &wx, &wy,
                      &mask);
        return {x, y};
    }
    void warp(int x, int y) {
        XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, x, y);
        XSync(display_, False);
    }
    QSize screen() {
        return {DisplayWidth(display_, DefaultScreen(display_)),
                DisplayHeight(display_, DefaultScreen(display_))};
    }
    // Milliseconds since the last input event, as the screen saver sees it.
    unsigned long idleMs() {
        XScreenSaverInfo info{};
        XScreenSaverQueryInfo(display_, DefaultRootWindow(display_), &info);
        return info.idle;
    }

private:
    Display* display_;
};

class TestX11Cursor : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // A skip would read as a pass: without its X server the test fails.
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"),
                 "no X server on $DISPLAY (scripts/test.sh starts one)");
        QVERIFY(observer_.ok());
        QVERIFY(cursor_.available());
        QVERIFY2(cursor_.usesXTest(), "the X server has no XTEST");
    }

    void movesTheRealPointer_data() {
        QTest::addColumn<QPoint>("target");
        QTest::addColumn<QPoint>("expected"); // (-1,-1): the far corner
        QTest::newRow("inside") << QPoint(123, 456) << QPoint(123, 456);
        QTest::newRow("origin") << QPoint(0, 0) << QPoint(0, 0);
        QTest::newRow("past the left/top edge") << QPoint(-40, -5) << QPoint(0, 0);
        QTest::newRow("past the far edges") << QPoint(5000, 5000) << QPoint(-1, -1);
        // Beyond 16 bits the coordinate is clamped, not wrapped to the left.
        QTest::newRow("beyond the wire range") << QPoint(100000, 70000) << QPoint(-1, -1);
    }
    void movesTheRealPointer() {
        QFETCH(QPoint, target);
        QFETCH(QPoint, expected);
        if (expected == QPoint(-1, -1))
            expected = QPoint(observer_.screen().width() - 1, observer_.screen().height() - 1);
        observer_.warp(640, 512);
        QVERIFY(cursor_.moveTo(target.x(), target.y()));
        QTRY_COMPARE_WITH_TIMEOUT(observer_.pointer(), expected, 2000);
        ScreenPoint seen{-99, -99};
        QVERIFY(cursor_.read(seen));
        QCOMPARE(QPoint(seen.x, seen.y), expected);
    }

    void readsWhereAnotherClientPutIt() {
        observer_.warp(321, 654);
        ScreenPoint seen;
        QVERIFY(cursor_.read(seen));
        QCOMPARE(QPoint(seen.x, seen.y), QPoint(321, 654));
    }

    // A move counts as user input: the server's idle time starts again.
    void moveResetsIdleTime_data() {
        QTest::addColumn<bool>("samePlace");
        QTest::newRow("to a new place") << false;
        QTest::newRow("to where it already is") << true;
    }
    void moveResetsIdleTime() {
        QFETCH(bool, samePlace);
        observer_.warp(500, 500); // a warp is not input; idle keeps growing
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const unsigned long before = observer_.idleMs();
        QVERIFY2(before >= 1000, qPrintable(QString("idle only %1 ms").arg(before)));
        QVERIFY(cursor_.moveTo(samePlace ? 500 : 510, 500));
        QTRY_VERIFY_WITH_TIMEOUT(observer_.idleMs() < 300, 1000);
    }

    void windowRectAndState() {
        QWidget window;
        window.setWindowTitle("tavrin-port-test");
        window.resize(300, 200);
        window.move(150, 120);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QtWindowFrame port(&window);
        QTRY_COMPARE(port.state(), WindowShowState::Normal);

        // Wait for the window manager to place the frame.
        QTRY_VERIFY(window.frameGeometry() != window.geometry());
        ScreenRect r;
        QVERIFY(port.rect(r));
        const double dpr = window.devicePixelRatioF();
        const QRect frame = window.frameGeometry();
        QCOMPARE(r.left, qRound(frame.left() * dpr));
        QCOMPARE(r.top, qRound(frame.top() * dpr));
        QCOMPARE(r.right - r.left, qRound(frame.width() * dpr)); // one past the last pixel
        QCOMPARE(r.bottom - r.top, qRound(frame.height() * dpr));
        // The frame encloses the client area, seen from the X server too.
        const QPoint inner = window.mapToGlobal(QPoint(0, 0));
        QVERIFY(r.left <= inner.x() * dpr && r.top <= inner.y() * dpr);
        QVERIFY(r.right >= (inner.x() + window.width()) * dpr);
        QVERIFY(r.bottom >= (inner.y() + window.height()) * dpr);

        window.showMinimized();
        QTRY_COMPARE(port.state(), WindowShowState::Minimized);
        window.showMaximized();
        QTRY_COMPARE(port.state(), WindowShowState::Maximized);
        window.showNormal();
        QTRY_COMPARE(port.state(), WindowShowState::Normal);
    }

    // On a server without XTEST the pointer is warped instead: it still goes
    // where it is sent. Runs against a private Xvfb started without XTEST.
    void warpsWithoutXTest() {
        QString display;
        for (int n = 150; n < 200 && display.isEmpty(); ++n)
            if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) &&
                !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                display = QStringLiteral(":%1").arg(n);
        QVERIFY(!display.isEmpty());
        QProcess server;
        server.start(QStringLiteral("Xvfb"),
                     {display, QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                      QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("800x600x24"),
                      QStringLiteral("-extension"), QStringLiteral("XTEST")});
        QVERIFY2(server.waitForStarted(5000), "Xvfb is not installed");
        const QString socket = QStringLiteral("/tmp/.X11-unix/X") + display.mid(1);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), 10000);

        const QByteArray ownDisplay = qgetenv("DISPLAY");
        qputenv("DISPLAY", display.toLatin1());
        {
            X11Cursor cursor;
            qputenv("DISPLAY", ownDisplay);
            QVERIFY(cursor.available());
            QVERIFY(!cursor.usesXTest());
            QVERIFY(cursor.moveTo(123, 456));
            ScreenPoint p;
            QVERIFY(cursor.read(p));
            QCOMPARE(QPoint(p.x, p.y), QPoint(123, 456));
            QVERIFY(cursor.moveTo(-50, 100000)); // kept on the screen by the server
            QVERIFY(cursor.read(p));
            QCOMPARE(QPoint(p.x, p.y), QPoint(0, 599));
        }
        server.terminate();
        server.waitForFinished(5000);
    }

private:
    Observer observer_;
    X11Cursor cursor_;
};

QTEST_MAIN(TestX11Cursor)
#include "test_x11_cursor.moc"
