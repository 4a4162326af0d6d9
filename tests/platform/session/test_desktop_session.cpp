// The session as the reader finds it in an environment: which desktop, the
// sway socket (only one that exists), the X server and Qt's window system.
#include "platform/session/DesktopSessionReader.h"

#include <QTemporaryDir>
#include <QtTest>

using Kind = DesktopSession::Kind;
using Windows = DesktopSession::Windows;
// QTest's addColumn and QFETCH carry values through QVariant, so both enums must be known to the
// meta-type system. The declarations stand at global scope, ahead of the first addColumn that uses
// them.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Windows)

class TestDesktopSession : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QString socket_;

private slots:
    // Runs once before the rows. The reader is given an ordinary empty file in place of a socket,
    // so the rows depend on the path existing, not on anything listening there. The file stays on
    // disk after its QFile closes and goes with dir_.
    void initTestCase() {
        QVERIFY(dir_.isValid());
        socket_ = dir_.filePath(QStringLiteral("sway-ipc.sock"));
        QFile file(socket_);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    // Each row: the session's variables as "NAME=value" (SWAYSOCK=present
    // names a file that exists, SWAYSOCK=gone one that does not), Qt's
    // window system, and what the reader makes of them.
    void read_data() {
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<QString>("qtPlatform");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("sway");
        QTest::addColumn<bool>("xServer");
        QTest::addColumn<Windows>("windows");
        const QString xcb = QStringLiteral("xcb");
        const QString wayland = QStringLiteral("wayland");
        // X11 is also the fallback when nothing is known: the kind says X11 while xServer stays
        // false, so the kind alone doesn't prove that a server can be reached.
        QTest::newRow("nothing set")
            << QStringList{} << QString() << Kind::X11 << false << false << Windows::Other;
        QTest::newRow("X11 session")
            << QStringList{"DISPLAY=:0", "XDG_SESSION_TYPE=x11", "XDG_CURRENT_DESKTOP=GNOME"} << xcb
            << Kind::X11 << false << true << Windows::X11;
        // The socket file exists here, yet the sway column is false: outside a Wayland session the
        // path must not be passed on.
        QTest::newRow("X11 ignores a sway socket")
            << QStringList{"DISPLAY=:0", "SWAYSOCK=present"} << xcb << Kind::X11 << false << true
            << Windows::X11;
        // XDG_CURRENT_DESKTOP is a colon-separated list. "ubuntu" matches no kind, and the search
        // must go on to "GNOME".
        QTest::newRow("GNOME, native")
            << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0",
                           "XDG_CURRENT_DESKTOP=ubuntu:GNOME"}
            << wayland << Kind::Gnome << false << true << Windows::Wayland;
        // Same desktop as the row before, but Qt runs on xcb: kind follows the environment,
        // windows follows Qt's platform name.
        QTest::newRow("GNOME, through XWayland")
            << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0", "XDG_CURRENT_DESKTOP=GNOME"}
            << xcb << Kind::Gnome << false << true << Windows::X11;
        QTest::newRow("session type alone says Wayland")
            << QStringList{"XDG_SESSION_TYPE=wayland", "XDG_CURRENT_DESKTOP=KDE"} << wayland
            << Kind::Kde << false << false << Windows::Wayland;
        QTest::newRow("sway by its socket")
            << QStringList{"WAYLAND_DISPLAY=wayland-1", "SWAYSOCK=present"} << wayland
            << Kind::Wlroots << true << false << Windows::Wayland;
        // The name still gives Wlroots, but a path to a missing file must come back as an empty
        // swaySocket.
        QTest::newRow("sway by name, socket gone")
            << QStringList{"WAYLAND_DISPLAY=wayland-1", "XDG_CURRENT_DESKTOP=sway", "SWAYSOCK=gone"}
            << wayland << Kind::Wlroots << false << false << Windows::Wayland;
        QTest::newRow("wlroots by name")
            << QStringList{"WAYLAND_DISPLAY=wayland-1", "XDG_CURRENT_DESKTOP=wlroots"} << wayland
            << Kind::Wlroots << false << false << Windows::Wayland;
        QTest::newRow("KDE, any case")
            << QStringList{"WAYLAND_DISPLAY=wayland-0", "XDG_CURRENT_DESKTOP=kde"} << wayland
            << Kind::Kde << false << false << Windows::Wayland;
        QTest::newRow("other Wayland compositor")
            << QStringList{"WAYLAND_DISPLAY=wayland-0", "XDG_CURRENT_DESKTOP=weston"}
            << QStringLiteral("offscreen") << Kind::OtherWayland << false << false
            << Windows::Other;
        // A variable that is set but empty counts as unset. GNOME is named too, but without
        // Wayland the kind remains X11.
        QTest::newRow("empty WAYLAND_DISPLAY is no Wayland")
            << QStringList{"WAYLAND_DISPLAY=", "XDG_CURRENT_DESKTOP=GNOME", "DISPLAY=:1"} << xcb
            << Kind::X11 << false << true << Windows::X11;
        QTest::newRow("first desktop named wins")
            << QStringList{"WAYLAND_DISPLAY=wayland-0", "XDG_CURRENT_DESKTOP=KDE:GNOME"} << wayland
            << Kind::Kde << false << false << Windows::Wayland;
    }
    void read() {
        QFETCH(QStringList, variables);
        QFETCH(QString, qtPlatform);
        QFETCH(Kind, kind);
        QFETCH(bool, sway);
        QFETCH(bool, xServer);
        QFETCH(Windows, windows);
        // Starts empty instead of copying the system environment, so the desktop the test runs on
        // can't change a row.
        QProcessEnvironment environment;
        for (const QString& v : variables) {
            // Takes everything after the first '=', so "WAYLAND_DISPLAY=" yields an empty value
            // that is still inserted, which is what the empty-variable row needs.
            QString value = v.section(u'=', 1);
            if (value == QLatin1String("present"))
                value = socket_;
            else if (value == QLatin1String("gone"))
                value = dir_.filePath(QStringLiteral("gone.sock"));
            environment.insert(v.section(u'=', 0, 0), value);
        }
        const DesktopSession session = readDesktopSession(environment, qtPlatform);
        QCOMPARE(session.kind, kind);
        // wayland() has no column of its own, as it must agree with the kind in each row.
        QCOMPARE(session.wayland(), kind != Kind::X11);
        QCOMPARE(session.swaySocket, sway ? socket_ : QString());
        QCOMPARE(session.xServer, xServer);
        QCOMPARE(session.windows, windows);
    }
};

// No GUI application is needed, because the platform name reaches the reader as a plain string.
QTEST_GUILESS_MAIN(TestDesktopSession)
#include "test_desktop_session.moc"
