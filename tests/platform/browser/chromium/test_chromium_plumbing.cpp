// The external browser's plumbing without a real browser: message framing on
// the pipe, starting and ending processes, and the command line.

#include "platform/browser/chromium/ChromiumBrowserFactory.h"
#include "platform/browser/chromium/ChromiumLaunch.h"
#include "platform/browser/chromium/DevToolsPipe.h"
#include "platform/browser/profile/ProfileFolders.h"
#include "platform/browser/profile/ScratchProfile.h"
#include "platform/browser/windows/BrowserDisplay.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QLocalServer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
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

    // Messages are split at NUL bytes, however the bytes arrive.
    void framing() {
        PipePair pair;
        DevToolsPipe pipe(pair.fromUs[1], pair.toUs[0]);
        QSignalSpy received(&pipe, &DevToolsPipe::messageReceived);
        pair.browserWrites(frame(R"({"id":1})") + frame(R"({"id":2,"r":"a/b"})") + R"({"id")");
        QTRY_COMPARE(received.size(), 2);
        pair.browserWrites(frame(":3}"));
        QTRY_COMPARE(received.size(), 3);
        QCOMPARE(received.at(0).at(0).toJsonObject().value("id").toInt(), 1);
        QCOMPARE(received.at(1).at(0).toJsonObject().value("r").toString(), QStringLiteral("a/b"));
        QCOMPARE(received.at(2).at(0).toJsonObject().value("id").toInt(), 3);
    }

    // What the browser never sends means the other end does not speak the
    // protocol: the pipe closes, once, after what came before was delivered.
    void garbageClosesThePipe_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("good");
        QTest::newRow("one NUL") << QByteArray(1, '\0') << 0;
        QTest::newRow("NUL flood") << QByteArray(60000, '\0') << 0;
        QTest::newRow("not JSON") << frame("not json") << 0;
        QTest::newRow("JSON array") << frame("[1,2]") << 0;
        QTest::newRow("after a message") << frame(R"({"id":1})") + frame("\x01\x02") << 1;
    }
    void garbageClosesThePipe() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, good);
        PipePair pair;
        DevToolsPipe pipe(pair.fromUs[1], pair.toUs[0]);
        QSignalSpy received(&pipe, &DevToolsPipe::messageReceived);
        QSignalSpy closed(&pipe, &DevToolsPipe::closed);
        pair.browserWrites(bytes + frame(R"({"id":9})"));
        QTRY_COMPARE(closed.size(), 1);
        QCOMPARE(received.size(), good);
        QVERIFY(!pipe.isOpen());
        QVERIFY(!pipe.send({{"id", 8}}));
    }

    // A message that never ends is no message: past its limit the pipe
    // closes rather than collect it without end.
    void endlessMessageClosesThePipe() {
        PipePair pair;
        DevToolsPipe pipe(pair.fromUs[1], pair.toUs[0]);
        QSignalSpy closed(&pipe, &DevToolsPipe::closed);
        fcntl(pair.toUs[1], F_SETFL, O_NONBLOCK);
        const QByteArray chunk(65536, 'x');
        qsizetype written = 0;
        QElapsedTimer waited;
        waited.start();
        while (closed.isEmpty() && waited.elapsed() < 30000) {
            const ssize_t n = write(pair.toUs[1], chunk.constData(), chunk.size());
            if (n > 0)
                written += n;
            QCoreApplication::processEvents();
        }
        QCOMPARE(closed.size(), 1);
        qInfo("closed after %lld MiB without a NUL", qlonglong(written >> 20));
        QVERIFY(written > 8 * 1024 * 1024); // real messages of a few MiB pass
    }

    // A browser that writes faster than we read leaves the event loop free
    // for everything else: what it sent is handed on in bounded rounds.
    void backlogLeavesTheLoopFree() {
        PipePair pair;
        // Room for the whole backlog, so it is all there when we first look.
        QVERIFY(fcntl(pair.toUs[1], F_SETPIPE_SZ, 1024 * 1024) >= 1024 * 1024);
        QByteArray backlog;
        int total = 0;
        for (; backlog.size() < 1000 * 1000; ++total)
            backlog += frame(R"({"method":"Log.entryAdded"})");
        pair.browserWrites(backlog);

        DevToolsPipe pipe(pair.fromUs[1], pair.toUs[0]);
        int received = 0;
        int receivedWhenTimerRan = -1;
        connect(&pipe, &DevToolsPipe::messageReceived, this, [&] {
            if (++received == 1)
                QTimer::singleShot(0, this, [&] { receivedWhenTimerRan = received; });
        });
        QTRY_COMPARE(received, total);
        qInfo("a timer ran after %d of %d waiting messages", receivedWhenTimerRan, total);
        QVERIFY(receivedWhenTimerRan > 0);
        QVERIFY(receivedWhenTimerRan < total / 10);
        QVERIFY(pipe.isOpen());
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

        // Dropping it returns at once; it is ended after its grace.
        clock.restart();
        browser.reset();
        qInfo("dropping the hung browser took %lld ms", clock.elapsed());
        QTRY_VERIFY_WITH_TIMEOUT(!processExists(pid), 10000);
        qInfo("it was gone after %lld ms", clock.elapsed());
        // The helper was killed with its group; init reaps it.
        QTRY_VERIFY(!processExists(helper));
        QVERIFY(!haveZombieChild());
    }

    // A browser that floods its pipe with NUL bytes is dropped: every call
    // fails from then on, and its process is ended.
    void floodingBrowserIsDropped() {
        ChromiumBrowserFactory factory({writeScript(dir_, "floods", "exec cat /dev/zero >&4"),
                                        dir_.filePath("profile-floods"),
                                        {}});
        std::unique_ptr<ChromiumBrowser> browser = factory.createChromium();
        QVERIFY(browser);
        const pid_t pid = browser->processId();
        QSignalSpy closed(browser.get(), &ChromiumBrowser::closed);
        QVERIFY(closed.wait(10000));
        QCOMPARE(browser->visible(), std::nullopt);
        QVERIFY(!browser->navigate(QStringLiteral("http://127.0.0.1/")));
        QTRY_VERIFY_WITH_TIMEOUT(!processExists(pid), 10000);
        QTRY_VERIFY(!haveZombieChild());
    }

    // The event loop learns that the browser ended even while something it
    // started holds its pipe open, without being asked: the whole group is
    // ended and the browser reaped.
    void endNoticedWithThePipeStillOpen() {
        const QString helperPid = dir_.filePath("holder.pid");
        ChromiumBrowserFactory factory(
            {writeScript(dir_, "leaves-holder",
                         "sleep 60 & echo $! > '" + helperPid.toLocal8Bit() + "'\nexit 0"),
             dir_.filePath("profile-holder"),
             {}});
        std::unique_ptr<ChromiumBrowser> browser = factory.createChromium();
        QVERIFY(browser);
        const pid_t pid = browser->processId();
        QSignalSpy closed(browser.get(), &ChromiumBrowser::closed);
        QVERIFY(closed.wait(10000));
        QTRY_VERIFY(!processExists(pid));
        QFile pidFile(helperPid);
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        QTRY_VERIFY(!processExists(pidFile.readAll().trimmed().toInt()));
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

    // Where the browser's window goes follows what the session offers: a
    // Wayland session is told by its socket or its session type, sway by its
    // IPC socket (a stale path is not sway), an X server by DISPLAY.
    void displayFromTheSession_data() {
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<int>("route");
        QTest::addColumn<bool>("throughSway");
        using R = BrowserDisplay::Route;
        QTest::newRow("X11 session") << QStringList{"DISPLAY=:0"} << int(R::X11) << false;
        QTest::newRow("X11, stale sway socket")
            << QStringList{"DISPLAY=:0", "SWAYSOCK=@sway"} << int(R::X11) << false;
        QTest::newRow("GNOME with XWayland")
            << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:0", "XDG_SESSION_TYPE=wayland"}
            << int(R::X11) << false;
        QTest::newRow("session type alone")
            << QStringList{"XDG_SESSION_TYPE=wayland", "DISPLAY=:1"} << int(R::X11) << false;
        QTest::newRow("Wayland, no X server")
            << QStringList{"WAYLAND_DISPLAY=wayland-0"} << int(R::Wayland) << false;
        QTest::newRow("Wayland, empty DISPLAY")
            << QStringList{"XDG_SESSION_TYPE=wayland", "DISPLAY="} << int(R::Wayland) << false;
        QTest::newRow("sway") << QStringList{"WAYLAND_DISPLAY=wayland-1", "SWAYSOCK=@sway"}
                              << int(R::Sway) << true;
        QTest::newRow("sway with XWayland")
            << QStringList{"WAYLAND_DISPLAY=wayland-1", "DISPLAY=:0", "SWAYSOCK=@sway"}
            << int(R::Sway) << true;
        QTest::newRow("sway gone, XWayland")
            << QStringList{"WAYLAND_DISPLAY=wayland-1", "DISPLAY=:0", "SWAYSOCK=@gone"}
            << int(R::X11) << false;
        QTest::newRow("sway gone") << QStringList{"WAYLAND_DISPLAY=wayland-1", "SWAYSOCK=@gone"}
                                   << int(R::Wayland) << false;
        QTest::newRow("nothing") << QStringList{} << int(R::X11) << false;
    }
    void displayFromTheSession() {
        QFETCH(QStringList, variables);
        QFETCH(int, route);
        QFETCH(bool, throughSway);
        // @sway stands for a live socket, @gone for a path with nothing there.
        QLocalServer sway;
        QVERIFY(sway.listen(dir_.filePath(QStringLiteral("sway-ipc.sock"))));
        QProcessEnvironment environment;
        for (QString variable : variables) {
            variable.replace(QLatin1String("@sway"), sway.fullServerName());
            variable.replace(QLatin1String("@gone"), dir_.filePath(QStringLiteral("gone.sock")));
            const qsizetype equals = variable.indexOf(u'=');
            environment.insert(variable.left(equals), variable.mid(equals + 1));
        }
        const BrowserDisplay display = chooseBrowserDisplay(environment);
        QCOMPARE(int(display.route), route);
        // A native window that is not sway's could not come back once hidden.
        QCOMPARE(display.keepsShown, route == int(BrowserDisplay::Route::Wayland));
        QCOMPARE(display.swaySocket, throughSway ? sway.fullServerName() : QString());
        QCOMPARE(browserDisplayArguments(display),
                 QStringList{display.route == BrowserDisplay::Route::X11
                                 ? QStringLiteral("--ozone-platform=x11")
                                 : QStringLiteral("--ozone-platform=wayland")});
    }

    // The profile and the folders beside it for what the browser would
    // write elsewhere are made owner-only, and so is every folder above them
    // that we create, even under a umask that lets everyone write.
    void privateFolders() {
        const QString cache = dir_.filePath("cache");
        const QString profile = cache + QStringLiteral("/Kelboro/Tavrin/browser-profile");
        qputenv("XDG_CACHE_HOME", cache.toLocal8Bit());
        QCOMPARE(defaultBrowserProfileDir(), profile);
        const mode_t before = umask(0);
        const BrowserProfile chosen = chooseBrowserProfile(profile, chromiumProfileLayout(), {});
        const QStringList environment = browserEnvironment(chosen);
        umask(before);
        QCOMPARE(chosen.path, profile);

        const QString tavrin = cache + QStringLiteral("/Kelboro/Tavrin");
        QStringList folders{cache, cache + QStringLiteral("/Kelboro"), tavrin, profile};
        for (const QString& entry : environment) {
            const QString value = entry.section(u'=', 1);
            QVERIFY2(value.startsWith(tavrin + u'/'), qPrintable(entry));
            folders << value;
        }
        QVERIFY(environment.size() >= 2);
        for (const QString& folder : folders) {
            struct stat info {};
            QCOMPARE(stat(QFile::encodeName(folder).constData(), &info), 0);
            QVERIFY2((info.st_mode & 0777) == 0700, qPrintable(folder));
        }
    }

    // Throw-away profiles beside ours go once nobody holds them: the one of
    // a killed copy of the program. One held, and folders with names alike
    // that the program did not mark as its own (old or young, used by a
    // running browser or not) stay.
    void leftoverScratchProfiles() {
        const QString profile = dir_.filePath("beside/browser-profile");
        QVERIFY(prepareProfileDir(profile));
        char host[256] = {};
        gethostname(host, sizeof host - 1);
        const QString ourLock = QStringLiteral("%1-%2").arg(host).arg(getpid());
        const auto scratchFolders = [&] {
            QStringList names = QDir(dir_.filePath("beside"))
                                    .entryList({"browser-profile-*"}, QDir::Dirs, QDir::Name);
            return names;
        };

        // Ours is in use, so the other copy gets a throw-away profile.
        QVERIFY(QFile::link(ourLock, profile + QStringLiteral("/SingletonLock")));
        QProcess instance;
        instance.start(QStringLiteral(BROWSER_INSTANCE),
                       {profile, writeScript(dir_, "stands-in", "exec sleep 60")});
        QVERIFY(instance.waitForReadyRead(10000));
        const pid_t standIn = instance.readAllStandardOutput().trimmed().toInt();
        QVERIFY(standIn > 0);
        const QStringList killed = scratchFolders();
        QCOMPARE(killed.size(), 1);
        kill(instance.processId(), SIGKILL);
        QVERIFY(instance.waitForFinished(10000));
        kill(-standIn, SIGKILL); // its stand-in browser, orphaned

        ScratchProfile held(profile);
        QVERIFY(held.isValid());
        const QString beside = profile + QStringLiteral("-");
        QVERIFY(QDir().mkdir(beside + QStringLiteral("old123")));
        const QByteArray old = QFile::encodeName(beside + QStringLiteral("old123"));
        const timeval hourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
        QCOMPARE(utimes(old.constData(), hourAgo), 0);
        QVERIFY(QDir().mkdir(beside + QStringLiteral("new123")));
        QVERIFY(QDir().mkdir(beside + QStringLiteral("run123")));
        QVERIFY(QFile::link(ourLock, beside + QStringLiteral("run123/SingletonLock")));
        QCOMPARE(utimes(QFile::encodeName(beside + QStringLiteral("run123")).constData(), hourAgo),
                 0);
        QVERIFY(QDir().mkdir(beside + QStringLiteral("other")));

        QCOMPARE(ScratchProfile::removeLeftovers(profile, profileInUse), 1);
        QStringList expected{QFileInfo(held.path()).fileName(), "browser-profile-new123",
                             "browser-profile-old123", "browser-profile-other",
                             "browser-profile-run123"};
        expected.sort();
        QCOMPARE(scratchFolders(), expected);
        QVERIFY(!killed.isEmpty() && !scratchFolders().contains(killed.first()));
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
