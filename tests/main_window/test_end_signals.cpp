// The real program under X with a window manager and a real Chromium: a
// value changed in the window, then the session ends with a signal. The new
// value must be in the store, the program gone promptly and no browser left.

#include "BrowserProcesses.h"
#include "LocalPageServer.h"
#include "StoredSettings.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

namespace {

constexpr int kStartTimeoutMs = 30000;
// How long the end may take at most: the save, then the browser's grace to
// quit on its own (2 s) before it is killed. Generous, as CI shares two cores.
constexpr int kEndTimeoutMs = 15000;

QString run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(10000);
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
}

// The program's main window, once it is mapped: its X window id and size.
bool findMainWindow(qint64 pid, QString* id, QSize* size) {
    QDeadlineTimer deadline(kStartTimeoutMs);
    while (!deadline.hasExpired()) {
        const QStringList ids = run("xdotool", {"search", "--all", "--onlyvisible", "--pid",
                                                QString::number(pid), "--name", "^Tavrin "})
                                    .split(u'\n', Qt::SkipEmptyParts);
        if (!ids.isEmpty()) {
            *id = ids.first();
            // "WIDTH=..." and "HEIGHT=..." lines, among others.
            const QStringList lines = run("xdotool", {"getwindowgeometry", "--shell", *id})
                                          .split(u'\n', Qt::SkipEmptyParts);
            for (const QString& line : lines) {
                if (line.startsWith("WIDTH="))
                    size->setWidth(line.mid(6).toInt());
                if (line.startsWith("HEIGHT="))
                    size->setHeight(line.mid(7).toInt());
            }
            return size->isValid() && !size->isEmpty();
        }
        QTest::qWait(100);
    }
    return false;
}

// Clicks into the Browse time field and types `text` in place of its value,
// then presses Enter (Start). The field's middle lies at (367, 1822) of the
// window's 3795 x 2145 twips, whatever the scale.
void typeBrowseTimeAndStart(const QString& window, QSize size, const QString& text) {
    const int x = size.width() * 367 / 3795;
    const int y = size.height() * 1822 / 2145;
    QCOMPARE(QProcess::execute("xdotool", {"windowactivate", "--sync", window}), 0);
    QCOMPARE(QProcess::execute("xdotool", {"mousemove", "--window", window, QString::number(x),
                                           QString::number(y), "click", "1"}),
             0);
    QCOMPARE(QProcess::execute("xdotool", {"key", "--window", window, "ctrl+a"}), 0);
    QCOMPARE(QProcess::execute("xdotool", {"type", "--window", window, text}), 0);
    QCOMPARE(QProcess::execute("xdotool", {"key", "--window", window, "Return"}), 0);
}

} // namespace

class TestEndSignals : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X server with a window manager on DISPLAY");
        QVERIFY(QFileInfo(TAVRIN_PROGRAM).isExecutable());
        QVERIFY(!QStandardPaths::findExecutable("xdotool").isEmpty());
        QVERIFY(server_.isListening());
    }

    void endSignalSavesAndEndsTheBrowser_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM (logout, shut-down)") << int(SIGTERM);
        QTest::newRow("SIGHUP (terminal gone)") << int(SIGHUP);
        QTest::newRow("SIGINT (Ctrl+C)") << int(SIGINT);
    }

    void endSignalSavesAndEndsTheBrowser() {
        QFETCH(int, signal);
        server_.paths.clear();
        QTemporaryDir home;
        QVERIFY(home.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath("cache")));
        const QString profile = home.filePath("cache/Kelboro/Tavrin/browser-profile");
        // Chromium is this user's default browser (the machine's may be
        // another one): its processes are the ones looked for below.
        QVERIFY(QDir().mkpath(home.filePath("config")));
        QFile mimeapps(home.filePath("config/mimeapps.list"));
        QVERIFY(mimeapps.open(QIODevice::WriteOnly));
        mimeapps.write("[Default Applications]\nx-scheme-handler/https=chromium.desktop\n"
                       "x-scheme-handler/http=chromium.desktop\n");
        mimeapps.close();
        const QString site = server_.url("/site.html");
        StoredSettings::put("Browse time", "3");
        StoredSettings::put("Sites", QString::number(site.size()) + u'/' + site);

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("WAYLAND_DISPLAY");
        env.insert("QT_QPA_PLATFORM", "xcb");
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(TAVRIN_PROGRAM);
        QVERIFY(program.waitForStarted());
        QString window;
        QSize size;
        QVERIFY2(findMainWindow(program.processId(), &window, &size), "no main window");
        typeBrowseTimeAndStart(window, size, "1");
        // The browser is up once it has asked for the site.
        QTRY_VERIFY_WITH_TIMEOUT(server_.paths.contains("/site.html"), kStartTimeoutMs);
        QVERIFY(!BrowserProcesses::onProfile(profile).isEmpty());

        QElapsedTimer ending;
        ending.start();
        QCOMPARE(::kill(static_cast<pid_t>(program.processId()), signal), 0);
        QVERIFY2(program.waitForFinished(kEndTimeoutMs), "the program did not end");
        qInfo("ended %lld ms after the signal", qlonglong(ending.elapsed()));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(StoredSettings::get("Browse time"), QStringLiteral("1"));
        // Gone with the program, not left to die later.
        QTRY_VERIFY_WITH_TIMEOUT(BrowserProcesses::onProfile(profile).isEmpty(), 1000);
    }

private:
    LocalPageServer server_;
};

QTEST_GUILESS_MAIN(TestEndSignals)
#include "test_end_signals.moc"
