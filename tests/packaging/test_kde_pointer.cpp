// The program on headless KWin (TAVRIN_KDE_WAYLAND, TAVRIN_KDE_BUS, started
// by scripts/test.sh), as KDE Plasma users run it: the package unpacked, its
// desktop entry where KWin reads entries (TAVRIN_KDE_DATA_DIR), and a build
// tree's program that no entry lists. Start is pressed through the
// accessibility bus; KWin's own idle notifications tell whether the pointer
// moved, and a bus monitor whether the desktop portal was called.
#include "StoredSettings.h"
#include "UnpackedPackage.h"
#include "WaylandIdleWatch.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kAppId = QStringLiteral(TAVRIN_APP_ID);
// Where the package puts the program, as its desktop entry names it.
const QString kInstalledProgram = QStringLiteral("/usr/bin/tavrin");

QString kdeSocket() {
    return qEnvironmentVariable("TAVRIN_KDE_WAYLAND");
}

QString kdeBus() {
    return qEnvironmentVariable("TAVRIN_KDE_BUS");
}

} // namespace

class TestKdePointer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY2(!kdeSocket().isEmpty() && !kdeBus().isEmpty() &&
                     !qEnvironmentVariableIsEmpty("TAVRIN_KDE_DATA_DIR"),
                 "run through scripts/test.sh, which starts KWin");
        QVERIFY(scratch_.isValid());
        const UnpackedPackage::Package package = UnpackedPackage::build(scratch_.path());
        QVERIFY2(package.error.isEmpty(), qPrintable(package.error));
        root_ = package.root;

        // The package's entry, with the program where it was unpacked
        // rather than in /usr/bin: KWin matches the running program's path.
        QFile packaged(root_ + "/usr/share/applications/" + kAppId + ".desktop");
        QVERIFY(packaged.open(QIODevice::ReadOnly));
        QString entry = QString::fromUtf8(packaged.readAll());
        const QRegularExpression exec("^Exec=(.*)$", QRegularExpression::MultilineOption);
        QCOMPARE(exec.match(entry).captured(1), kInstalledProgram);
        entry.replace(exec, "Exec=" + root_ + kInstalledProgram);
        entryPath_ =
            qEnvironmentVariable("TAVRIN_KDE_DATA_DIR") + "/applications/" + kAppId + ".desktop";
        QFile placed(entryPath_);
        QVERIFY(placed.open(QIODevice::WriteOnly));
        placed.write(entry.toUtf8());
    }

    void cleanupTestCase() {
        if (!entryPath_.isEmpty())
            QFile::remove(entryPath_);
    }

    // The installed program moves the pointer from the first Start and never
    // calls the portal; the build tree's program goes through the portal,
    // which starts without a question (Plasma 5's asks an unsandboxed
    // program nothing; on Plasma 6 the test session has allowed it).
    void startMovesThePointer_data() {
        QTest::addColumn<bool>("installed");
        // The build tree first: KWin takes a moment to read a new entry.
        QTest::newRow("build tree") << false;
        QTest::newRow("installed") << true;
    }
    void startMovesThePointer() {
        QFETCH(bool, installed);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QVERIFY(QDir(home.path()).mkpath("config") && QDir(home.path()).mkpath("run"));
        QFile::setPermissions(home.filePath("run"), QFileDevice::ReadOwner |
                                                        QFileDevice::WriteOwner |
                                                        QFileDevice::ExeOwner);
        // Browsing off: the pointer alone is under test.
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
        StoredSettings::put(QStringLiteral("Browse time"), QStringLiteral("0"));

        QProcess monitor;
        monitor.start("dbus-monitor",
                      {"--address", kdeBus(),
                       "type='method_call',destination='org.freedesktop.portal.Desktop'"});
        QVERIFY(monitor.waitForStarted());
        const auto endMonitor = qScopeGuard([&] {
            monitor.kill();
            monitor.waitForFinished();
        });
        QTest::qWait(500); // listening

        WaylandIdleWatch idle(kdeSocket(), 2000);
        QVERIFY2(idle.ok(), "KWin offers no idle notifications");
        QTRY_VERIFY_WITH_TIMEOUT(idle.idleNow(), 8000);

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("XDG_CACHE_HOME", home.filePath("cache"));
        env.insert("XDG_RUNTIME_DIR", home.filePath("run"));
        env.insert("WAYLAND_DISPLAY", kdeSocket());
        env.insert("DISPLAY", qEnvironmentVariable("TAVRIN_KDE_DISPLAY"));
        env.insert("DBUS_SESSION_BUS_ADDRESS", kdeBus());
        env.insert("XDG_SESSION_TYPE", "wayland");
        env.insert("XDG_CURRENT_DESKTOP", "KDE");
        env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        env.remove("QT_QPA_PLATFORM");
        env.remove("XAUTHORITY");
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(installed ? root_ + kInstalledProgram : QStringLiteral(TAVRIN_BUILD_PROGRAM));
        QVERIFY(program.waitForStarted());
        const auto endProgram = qScopeGuard([&] {
            program.kill();
            program.waitForFinished();
        });

        QProcess press;
        QProcessEnvironment pressEnv = QProcessEnvironment::systemEnvironment();
        pressEnv.insert("DBUS_SESSION_BUS_ADDRESS", kdeBus());
        press.setProcessEnvironment(pressEnv);
        press.setProcessChannelMode(QProcess::ForwardedChannels);
        press.start("/usr/bin/python3", {qEnvironmentVariable("TAVRIN_TEST_SOURCE_DIR") +
                                             "/tests/support/press_start.py",
                                         "Tavrin", "60"});
        QVERIFY(press.waitForFinished(70000));
        QCOMPARE(press.exitCode(), 0);
        const qint64 pressed = idle.elapsed();

        // Pressing through the accessibility bus is no input: only the
        // program's motion ends the idleness, and keeps it away.
        QTRY_VERIFY_WITH_TIMEOUT(!idle.idleNow(), 10000);
        const qint64 woke = idle.elapsed();
        QTest::qWait(6000);
        QCOMPARE(idle.idledSince(woke), 0);
        qInfo("the seat woke %lld ms after Start was pressed", woke - pressed);

        program.terminate();
        QVERIFY(program.waitForFinished(10000));
        QTRY_VERIFY_WITH_TIMEOUT(idle.idleNow(), 5000);

        monitor.terminate();
        monitor.waitForFinished(3000);
        const QString calls = QString::fromUtf8(monitor.readAllStandardOutput());
        if (installed)
            QVERIFY2(!calls.contains("RemoteDesktop"), qPrintable(calls));
        else
            QVERIFY2(calls.contains("member=CreateSession"), qPrintable(calls));
    }

private:
    QTemporaryDir scratch_;
    QString root_;
    QString entryPath_;
};

QTEST_GUILESS_MAIN(TestKdePointer)
#include "test_kde_pointer.moc"
