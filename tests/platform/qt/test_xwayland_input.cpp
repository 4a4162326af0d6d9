// When the program asks Qt for the X core protocol's input: only where Qt may
// run it through XWayland, and never against the user's own choice; the
// request is taken back once the application object exists.
#include "platform/qt/XWaylandInput.h"

#include <QtTest>

class TestXWaylandInput : public QObject {
    Q_OBJECT
private slots:
    void decision_data() {
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<bool>("wanted");
        QTest::newRow("X11 session") << QStringList{"DISPLAY=:0"} << false;
        QTest::newRow("Wayland session, Qt's own pick")
            << QStringList{"DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0"} << true;
        QTest::newRow("Wayland session, through XWayland")
            << QStringList{"WAYLAND_DISPLAY=wayland-0", "QT_QPA_PLATFORM=xcb"} << true;
        QTest::newRow("Wayland session, native")
            << QStringList{"WAYLAND_DISPLAY=wayland-0", "QT_QPA_PLATFORM=wayland"} << false;
        QTest::newRow("the user's choice")
            << QStringList{"WAYLAND_DISPLAY=wayland-0", "QT_XCB_NO_XI2=0"} << false;
        QTest::newRow("empty Wayland display") << QStringList{"WAYLAND_DISPLAY="} << false;
    }
    void decision() {
        QFETCH(QStringList, environment);
        QFETCH(bool, wanted);
        QProcessEnvironment e;
        for (const QString& entry : environment)
            e.insert(entry.section(u'=', 0, 0), entry.section(u'=', 1));
        QCOMPARE(wantsCoreInputOnXWayland(e), wanted);
    }

    void requestTakenBack() {
        qunsetenv("QT_XCB_NO_XI2");
        qputenv("WAYLAND_DISPLAY", "wayland-0");
        qunsetenv("QT_QPA_PLATFORM");
        {
            CoreInputOnXWayland core;
            QCOMPARE(qgetenv("QT_XCB_NO_XI2"), QByteArray("1"));
            core.release();
            QVERIFY(!qEnvironmentVariableIsSet("QT_XCB_NO_XI2"));
        }
        qputenv("QT_XCB_NO_XI2", "0"); // the user's: left as it is
        { CoreInputOnXWayland core; }
        QCOMPARE(qgetenv("QT_XCB_NO_XI2"), QByteArray("0"));
    }
};

QTEST_GUILESS_MAIN(TestXWaylandInput)
#include "test_xwayland_input.moc"
