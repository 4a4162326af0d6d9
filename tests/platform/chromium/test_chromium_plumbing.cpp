// The external browser's plumbing without a real browser: message framing on
// the pipe, starting and ending processes, and the command line.

#include "platform/chromium/ChromiumBrowserFactory.h"
#include "platform/chromium/ChromiumLaunch.h"
#include "platform/chromium/DevToolsPipe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A pair of pipes standing in for the browser's side of the DevTools pipe.
struct PipePair {
    int toUs[2] = {-1, -1};   // the "browser" writes [1], the DevToolsPipe reads [0]
    int fromUs[2] = {-1, -1}; // the DevToolsPipe writes [1], the "browser" reads [0]
    PipePair() {
        if (pipe2(toUs, O_CLOEXEC) != 0 || pipe2(fromUs, O_CLOEXEC) != 0)
            qFatal("no pipes");
    }
    ~PipePair() {
        for (int fd : {toUs[0], toUs[1], fromUs[0], fromUs[1]})
            if (fd >= 0)
                close(fd);
    }
    void browserWrites(const QByteArray& bytes) const {
        QCOMPARE(write(toUs[1], bytes.constData(), static_cast<size_t>(bytes.size())),
                 ssize_t(bytes.size()));
    }
    void browserQuits() {
        close(toUs[1]);
        toUs[1] = -1;
    }
};

// One message as it travels on the pipe.
QByteArray frame(const char* text) {
    return QByteArray(text) + '\0';
}

// Whether a process with this id still exists (a zombie counts).
bool processExists(pid_t pid) {
    return pid > 0 && QFile::exists(QStringLiteral("/proc/%1").arg(pid));
}

// Whether any child of this test process is left unreaped.
bool haveZombieChild() {
    siginfo_t info{};
    return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
}

QString writeScript(const QTemporaryDir& dir, const QString& name, const QByteArray& body) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write("#!/bin/sh\n" + body + "\n");
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

} // namespace

class TestChromiumPlumbing : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    // Messages are split at NUL bytes, however the bytes arrive; texts that
    // are not JSON objects are passed over.
    void framing() {
        PipePair pair;
        DevToolsPipe pipe(pair.fromUs[1], pair.toUs[0]);
        QSignalSpy received(&pipe, &DevToolsPipe::messageReceived);
        pair.browserWrites(frame(R"({"id":1})") + frame("not json") +
                           frame(R"({"id":2,"r":"a/b"})") + R"({"id")");
        QTRY_COMPARE(received.size(), 2);
        pair.browserWrites(frame(":3}"));
        QTRY_COMPARE(received.size(), 3);
        QCOMPARE(received.at(0).at(0).toJsonObject().value("id").toInt(), 1);
        QCOMPARE(received.at(1).at(0).toJsonObject().value("r").toString(), QStringLiteral("a/b"));
        QCOMPARE(received.at(2).at(0).toJsonObject().value("id").toInt(), 3);
    }

    // What came before the end is delivered; the end is reported once and
    // every later send fails.
    void endOfStream() {
        PipePair pair;
        DevToolsPipe pipe(pair.fromUs[1], pair.toUs[0]);
        QSignalSpy received(&pipe, &DevToolsPipe::messageReceived);
        QSignalSpy closed(&pipe, &DevToolsPipe::closed);
        pair.browserWrites(frame(R"({"id":7})"));
        pair.browserQuits();
        QTRY_COMPARE(closed.size(), 1);
        QCOMPARE(received.size(), 1);
        QVERIFY(!pipe.isOpen());
        QVERIFY(!pipe.send({{"id", 8}}));
        QTest::qWait(50);
        QCOMPARE(closed.size(), 1);
    }

    // Sending never waits for the reader: far more than the pipe holds goes
    // out in order once the reader catches up.
    void sendingNeverBlocks() {
        PipePair pair;
        DevToolsPipe pipe(pair.fromUs[1], pair.toUs[0]);
        const QString padding(1000, u'x');
        const int count = 1000; // about 1 MB against a 64 KiB pipe
        for (int i = 0; i < count; ++i)
            QVERIFY(pipe.send({{"id", i}, {"pad", padding}}));

        fcntl(pair.fromUs[0], F_SETFL, O_NONBLOCK);
        QByteArray all;
        QElapsedTimer waited;
        waited.start();
        while (all.count('\0') < count && waited.elapsed() < 10000) {
            QCoreApplication::processEvents();
            char buffer[65536];
            const ssize_t got = read(pair.fromUs[0], buffer, sizeof buffer);
            if (got > 0)
                all.append(buffer, got);
        }
        const QList<QByteArray> messages = all.split('\0');
        QCOMPARE(messages.size(), count + 1); // the text ends in a NUL
        for (int i = 0; i < count; i += 97)
            QCOMPARE(QJsonDocument::fromJson(messages.at(i)).object().value("id").toInt(), i);
    }

    // A writer whose reader has gone fails quietly instead of killing us.
    void readerGone() {
        PipePair pair;
        DevToolsPipe pipe(pair.fromUs[1], pair.toUs[0]);
        QSignalSpy closed(&pipe, &DevToolsPipe::closed);
        close(pair.fromUs[0]);
        pair.fromUs[0] = -1;
        std::signal(SIGPIPE, SIG_IGN);
        QVERIFY(!pipe.send({{"id", 1}}));
        QCOMPARE(closed.size(), 1);
    }

    void noBrowser_data() {
        QTest::addColumn<QString>("program");
        QTest::newRow("missing") << QStringLiteral("/nonexistent/chromium");
        QTest::newRow("not executable") << QStringLiteral("/etc/hostname");
    }
    void noBrowser() {
        QFETCH(QString, program);
        ChromiumBrowserFactory factory({program, dir_.filePath("profile-none"), {}});
        QVERIFY(!factory.create());
        QVERIFY(!haveZombieChild());
    }

    // A browser that quits at once: every call fails quietly and the process
    // is reaped.
    void browserQuitsAtOnce() {
        ChromiumBrowserFactory factory(
            {writeScript(dir_, "quits", "exit 0"), dir_.filePath("profile-quits"), {}});
        std::unique_ptr<ChromiumBrowser> browser = factory.createChromium();
        QVERIFY(browser);
        const pid_t pid = browser->processId();
        QVERIFY(pid > 0);
        QSignalSpy closed(browser.get(), &ChromiumBrowser::closed);
        QTRY_COMPARE(browser->visible(), std::nullopt);
        QCOMPARE(closed.size(), 1);
        QVERIFY(!browser->setVisible(true));
        QVERIFY(!browser->navigate(QStringLiteral("http://127.0.0.1/")));
        QTRY_VERIFY(!processExists(pid));
        QVERIFY(!haveZombieChild());
    }

    // A browser that never answers must not hold us up: calls return at once
    // and keep our own flag; ending it kills it and whatever it started, and
    // it saw no descriptor of ours but its pipe.
    void hungBrowser() {
        // A descriptor of ours without close-on-exec must not leak into it.
        const int leaky = open("/dev/null", O_RDONLY);
        QVERIFY(leaky >= 0);
        const QString helperPid = dir_.filePath("helper.pid");
        ChromiumBrowserFactory factory(
            {writeScript(dir_, "hangs",
                         "sleep 60 & echo $! > '" + helperPid.toLocal8Bit() + "'\nexec sleep 60"),
             dir_.filePath("profile-hangs"),
             {}});
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<ChromiumBrowser> browser = factory.createChromium();
        QVERIFY(browser);
        QVERIFY(browser->navigate(QStringLiteral("http://127.0.0.1/a")));
        QVERIFY(browser->setVisible(true));
        qInfo("create, navigate and show returned after %lld ms", clock.elapsed());
        QCOMPARE(browser->visible(), std::optional<bool>(true));
        QVERIFY(!browser->isAttached());
        close(leaky);

        const pid_t pid = browser->processId();
        QTRY_VERIFY(QFile::exists(helperPid));
        // Once the script has become `sleep`, only what we handed over is open.
        QTRY_COMPARE(
            QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid))).fileName(),
            QStringLiteral("sleep"));
        // Retried: while `sleep` itself starts, the loader briefly holds the
        // C library open; a descriptor of ours would stay.
        const auto openFds = [pid] {
            QStringList fds = QDir(QStringLiteral("/proc/%1/fd").arg(pid))
                                  .entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
            fds.sort();
            return fds;
        };
        QTRY_COMPARE(openFds(), (QStringList{"0", "1", "2", "3", "4"}));
        QFile pidFile(helperPid);
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        const pid_t helper = pidFile.readAll().trimmed().toInt();
        QVERIFY(processExists(helper));

        clock.restart();
        browser.reset();
        qInfo("ending the hung browser took %lld ms", clock.elapsed());
        QVERIFY(!processExists(pid));
        // The helper was killed with its group; init reaps it.
        QTRY_VERIFY(!processExists(helper));
        QVERIFY(!haveZombieChild());
    }

    void commandLine_data() {
        QTest::addColumn<bool>("root");
        QTest::newRow("user") << false;
        QTest::newRow("root") << true;
    }
    void commandLine() {
        QFETCH(bool, root);
        const QStringList arguments = chromiumArguments(QStringLiteral("/p/q"), root);
        QCOMPARE(arguments.contains(QStringLiteral("--no-sandbox")), root);
        QVERIFY(arguments.contains(QStringLiteral("--remote-debugging-pipe")));
        QVERIFY(arguments.contains(QStringLiteral("--user-data-dir=/p/q")));
        QVERIFY(arguments.contains(QStringLiteral("--disable-background-networking")));
        QCOMPARE(arguments.last(), QStringLiteral("about:blank"));
    }

    void profileFolder() {
        const QString profile = dir_.filePath("cache/Kelboro/Tavrin/browser-profile");
        QVERIFY(prepareProfileDir(profile));
        struct stat info {};
        QCOMPARE(stat(QFile::encodeName(profile).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0700u);
        qputenv("XDG_CACHE_HOME", dir_.filePath("cache").toLocal8Bit());
        QCOMPARE(defaultBrowserProfileDir(), profile);
    }

    // A profile is in use while the process named by its lock lives.
    void profileLock() {
        const QString profile = dir_.filePath("locked");
        QVERIFY(prepareProfileDir(profile));
        QVERIFY(!profileInUse(profile));
        char host[256] = {};
        gethostname(host, sizeof host - 1);
        const QString lock = profile + QStringLiteral("/SingletonLock");
        QVERIFY(QFile::link(QStringLiteral("%1-%2").arg(host).arg(getpid()), lock));
        QVERIFY(profileInUse(profile));
        QFile::remove(lock);
        QVERIFY(QFile::link(QStringLiteral("%1-%2").arg(host).arg(0x3fffffff), lock));
        QVERIFY(!profileInUse(profile));
    }

private:
    QTemporaryDir dir_;
};

QTEST_GUILESS_MAIN(TestChromiumPlumbing)
#include "test_chromium_plumbing.moc"
