// The site rotation's browser as a real Firefox under X with a window
// manager, loading pages from a server of the test's own on 127.0.0.1.

#include "BrowserProcesses.h"
#include "LocalPageServer.h"
#include "UserFiles.h"
#include "XWindows.h"
#include "browsing/SiteRotation.h"
#include "platform/browser/choice/BrowserChoice.h"
#include "platform/browser/firefox/FirefoxBrowserFactory.h"
#include "platform/browser/firefox/FirefoxLaunch.h"

#include <QDirIterator>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <unistd.h>

namespace {

// A first start makes a new profile, slow on a busy machine.
constexpr int kStartTimeoutMs = 60000;
// A step of a started Firefox; a hand-over starts a second Firefox program,
// which takes seconds on a busy machine.
constexpr int kStepTimeoutMs = 40000;

// Processes whose command line names `profile` (Firefox passes it on to the
// processes it starts only through its environment; these are the ones
// started with it).
QList<int> onProfile(const QString& profile) {
    const QByteArray wanted = QFile::encodeName(profile);
    QList<int> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const int pid = entry.toInt(&numeric);
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (numeric && cmdline.open(QIODevice::ReadOnly) &&
            cmdline.readAll().split('\0').contains(wanted))
            found << pid;
    }
    return found;
}

// Processes whose environment holds `entry` ("NAME=value") whole: every
// process of a Firefox we start has its home in its environment.
QList<int> withEnvironment(const QString& entry) {
    const QByteArray wanted = QFile::encodeName(entry);
    QList<int> found;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const int pid = name.toInt(&numeric);
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (numeric && environ.open(QIODevice::ReadOnly) &&
            environ.readAll().split('\0').contains(wanted))
            found << pid;
    }
    return found;
}

// Whether no one holds the lock a copy of the program keeps on `profile`
// while its Firefox runs there. Ours is let go only once the process has been
// reaped, on the event loop, a moment after it has left /proc's command lines.
bool profileLockFree(const QString& profile) {
    const int fd = ::open(QFile::encodeName(profile + QStringLiteral("/in-use.lock")).constData(),
                          O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return true;
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

bool isRunning(pid_t pid) {
    int parent = 0;
    char state = 0;
    return BrowserProcesses::readStat(pid, &parent, &state) && state != 'Z' && state != 'X';
}

using xwindows::managedWindowsOf;
using xwindows::windowName;
using xwindows::windowRect;

std::optional<QStringList> waitForMappedWindows(pid_t pid, qsizetype count,
                                                int timeoutMs = kStepTimeoutMs) {
    return xwindows::waitForMappedWindows(pid, count, timeoutMs);
}

// The pages asked for, in order; Firefox may ask twice for the page it
// started with.
QStringList pagesInOrder(const LocalPageServer& server) {
    QStringList pages = server.paths;
    pages.removeDuplicates();
    return pages;
}

// Every file and folder below `root`, with the time it was last changed.
QMap<QString, QDateTime> snapshot(const QString& root) {
    QMap<QString, QDateTime> files;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        files.insert(it.filePath(), it.fileInfo().lastModified());
    }
    return files;
}

} // namespace

class TestFirefoxBrowser : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsEmpty("DISPLAY"))
            QSKIP("needs an X server with a window manager on DISPLAY");
        const BrowserChoice firefox = firstInstalledBrowser(BrowserKind::Firefox);
        QVERIFY2(firefox.kind == BrowserKind::Firefox, "no Firefox installed");
        program_ = firefox.program;
        QVERIFY(server_.isListening());
        QVERIFY(!QStandardPaths::findExecutable("xdotool").isEmpty());
        QVERIFY(!QStandardPaths::findExecutable("wmctrl").isEmpty());
        // A home of the test's own, so that what Firefox writes can be seen.
        QVERIFY(home_.isValid());
        qputenv("HOME", QFile::encodeName(home_.path()));
        for (const char* name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            qunsetenv(name);
        profile_ = defaultFirefoxProfileDir();
        QVERIFY(profile_.startsWith(home_.path() + "/.cache/"));
    }

    void init() { server_.paths.clear(); }

    void cleanup() {
        state_.BrowserApp.reset();
        QTRY_VERIFY_WITH_TIMEOUT(onProfile(profile_).isEmpty(), 10000);
        QTRY_VERIFY(!BrowserProcesses::haveZombieChild());
        QTRY_VERIFY(profileLockFree(profile_));
    }

    // Through NavigateNext Firefox opens a site and shows its window beside
    // ours, then hides it and opens nothing, then opens the next site in the
    // same window; it writes nothing outside the program's cache folder.
    void sitesOpenInOneWindowBesideOurs() {
        QWidget ours;
        ours.setWindowTitle(QStringLiteral("ours"));
        ours.setGeometry(40, 40, 360, 300);
        ours.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ours));
        const auto before = snapshot(home_.path());
        const QString cache = QFileInfo(profile_).absolutePath();

        FirefoxBrowserFactory factory({program_, QString(), std::nullopt});
        NavigateNext(state_, factory, server_.url("/one.html"));
        auto* browser = dynamic_cast<FirefoxBrowser*>(state_.BrowserApp.get());
        QVERIFY(browser);
        QCOMPARE(browser->visible(), std::optional<bool>(true));
        QTRY_COMPARE_WITH_TIMEOUT(pagesInOrder(server_), QStringList{"/one.html"}, kStartTimeoutMs);
        const std::optional<QStringList> shown =
            waitForMappedWindows(browser->processId(), 1, kStartTimeoutMs);
        QVERIFY(shown);
        const QString window = shown->first();
        QTRY_VERIFY_WITH_TIMEOUT(!windowRect(window).intersects(ours.frameGeometry()) &&
                                     windowRect(window).width() > 0,
                                 kStepTimeoutMs);

        NavigateNext(state_, factory, server_.url("/two.html"));
        QCOMPARE(browser->visible(), std::optional<bool>(false));
        QVERIFY(waitForMappedWindows(browser->processId(), 0));

        NavigateNext(state_, factory, server_.url("/three.html"));
        QTRY_COMPARE_WITH_TIMEOUT(pagesInOrder(server_), (QStringList{"/one.html", "/three.html"}),
                                  kStepTimeoutMs);
        QCOMPARE(waitForMappedWindows(browser->processId(), 1), QStringList{window});
        QTRY_VERIFY_WITH_TIMEOUT(windowName(window).startsWith("Test page"), kStepTimeoutMs);
        QVERIFY(!windowRect(window).intersects(ours.frameGeometry()));

        NavigateNext(state_, factory, server_.url("/hide.html"));
        NavigateNext(state_, factory, server_.url("/four.html"));
        QTRY_COMPARE_WITH_TIMEOUT(pagesInOrder(server_),
                                  (QStringList{"/one.html", "/three.html", "/four.html"}),
                                  kStepTimeoutMs);
        QCOMPARE(waitForMappedWindows(browser->processId(), 1), QStringList{window});
        QCOMPARE(state_.BrowserApp.get(), browser); // one browser for the run

        state_.BrowserApp.reset();
        QTRY_VERIFY_WITH_TIMEOUT(onProfile(profile_).isEmpty(), 10000);
        QStringList outside;
        const auto after = snapshot(home_.path());
        for (auto it = after.begin(); it != after.end(); ++it)
            if (!(it.key() + u'/').startsWith(cache + u'/') && !cache.startsWith(it.key() + u'/') &&
                before.value(it.key()) != it.value())
                outside << it.key();
        // Our own window's toolkit may keep a cache of its own.
        outside.removeIf([&](const QString& path) { return path.contains("/.cache/qt"); });
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(u' ')));
    }

    // The user's own Firefox, on its own profile and started first, gets
    // none of our pages, and ours runs apart from it.
    void theUsersFirefoxGetsNothing() {
        QTemporaryDir usersHome;
        QVERIFY(usersHome.isValid());
        QProcess users;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", usersHome.path());
        users.setProcessEnvironment(environment);
        users.setStandardOutputFile(QProcess::nullDevice());
        users.setStandardErrorFile(QProcess::nullDevice());
        users.start(program_, {"-profile", usersHome.filePath("own"), "about:blank"});
        QVERIFY(users.waitForStarted());
        QVERIFY(waitForMappedWindows(pid_t(users.processId()), 1, kStartTimeoutMs));
        const QStringList usersWindows = managedWindowsOf(pid_t(users.processId()));
        QCOMPARE(usersWindows.size(), 1);
        const QString usersTitle = windowName(usersWindows.first());

        FirefoxBrowserFactory factory({program_, QString(), std::nullopt});
        NavigateNext(state_, factory, server_.url("/one.html"));
        auto* browser = dynamic_cast<FirefoxBrowser*>(state_.BrowserApp.get());
        QVERIFY(browser);
        QVERIFY(browser->processId() != pid_t(users.processId()));
        QVERIFY(waitForMappedWindows(browser->processId(), 1, kStartTimeoutMs));
        NavigateNext(state_, factory, server_.url("/hide.html"));
        NavigateNext(state_, factory, server_.url("/two.html"));
        QTRY_COMPARE_WITH_TIMEOUT(pagesInOrder(server_), (QStringList{"/one.html", "/two.html"}),
                                  kStepTimeoutMs);
        QCOMPARE(windowName(usersWindows.first()), usersTitle);
        QCOMPARE(managedWindowsOf(pid_t(users.processId())), usersWindows);

        state_.BrowserApp.reset();
        QTRY_VERIFY_WITH_TIMEOUT(onProfile(profile_).isEmpty(), 10000);
        QCOMPARE(users.state(), QProcess::Running); // untouched by our quitting
        users.terminate();
        QVERIFY(users.waitForFinished(10000));
    }

    // The user closes the window: Firefox quits, and from then on nothing
    // opens and nothing is reported.
    void closedWindowEndsTheRotation() {
        FirefoxBrowserFactory factory({program_, QString(), std::nullopt});
        NavigateNext(state_, factory, server_.url("/one.html"));
        auto* browser = dynamic_cast<FirefoxBrowser*>(state_.BrowserApp.get());
        QVERIFY(browser);
        QSignalSpy closed(browser, &FirefoxBrowser::closed);
        const std::optional<QStringList> windows =
            waitForMappedWindows(browser->processId(), 1, kStartTimeoutMs);
        QVERIFY(windows);
        QTRY_COMPARE_WITH_TIMEOUT(pagesInOrder(server_), QStringList{"/one.html"}, kStepTimeoutMs);
        QCOMPARE(QProcess::execute("wmctrl", {"-i", "-c", windows->first()}), 0);
        QTRY_COMPARE_WITH_TIMEOUT(browser->visible(), std::nullopt, kStepTimeoutMs);
        QCOMPARE(closed.size(), 1);
        for (int i = 0; i < 3; ++i)
            NavigateNext(state_, factory, server_.url("/after.html"));
        QCOMPARE(state_.BrowserApp.get(), browser);
        QTRY_VERIFY_WITH_TIMEOUT(onProfile(profile_).isEmpty(), 10000);
        QTest::qWait(2000); // time enough for a stray start
        QVERIFY(onProfile(profile_).isEmpty());
        QCOMPARE(pagesInOrder(server_), QStringList{"/one.html"});
    }

    // While another copy of the program has its Firefox on our profile, ours
    // runs a Firefox of its own on a throw-away profile beside it (a second
    // Firefox on the same profile would hand its pages to the first), and
    // that profile goes when our Firefox ends. The other copy is played by
    // a second rotation in this process: its Firefox has the same parent
    // program as another copy's would.
    void secondCopyGetsAFirefoxOfItsOwn() {
        FirefoxBrowserFactory factory({program_, QString(), std::nullopt});
        NavigateNext(state_, factory, server_.url("/one.html"));
        auto* first = dynamic_cast<FirefoxBrowser*>(state_.BrowserApp.get());
        QVERIFY(first);
        QTRY_COMPARE_WITH_TIMEOUT(pagesInOrder(server_), QStringList{"/one.html"}, kStartTimeoutMs);
        QVERIFY(waitForMappedWindows(first->processId(), 1, kStartTimeoutMs));

        const QDir cache = QFileInfo(profile_).dir();
        const QStringList scratchPattern{QFileInfo(profile_).fileName() + "-*"};
        MainWindowState other;
        NavigateNext(other, factory, server_.url("/two.html"));
        auto* second = dynamic_cast<FirefoxBrowser*>(other.BrowserApp.get());
        QVERIFY(second);
        QTRY_COMPARE_WITH_TIMEOUT(pagesInOrder(server_), (QStringList{"/one.html", "/two.html"}),
                                  kStartTimeoutMs);
        QVERIFY(second->processId() > 0 && second->processId() != first->processId());
        QVERIFY(waitForMappedWindows(second->processId(), 1, kStartTimeoutMs));
        QCOMPARE(cache.entryList(scratchPattern, QDir::Dirs | QDir::Hidden).size(), 1);

        other.BrowserApp.reset();
        QTRY_VERIFY_WITH_TIMEOUT(
            cache.entryList(scratchPattern, QDir::Dirs | QDir::Hidden).isEmpty(), 10000);
        // The first copy's Firefox is untouched and still takes its pages.
        QVERIFY(waitForMappedWindows(first->processId(), 1));
        NavigateNext(state_, factory, server_.url("/hide.html"));
        NavigateNext(state_, factory, server_.url("/three.html"));
        QTRY_COMPARE_WITH_TIMEOUT(pagesInOrder(server_),
                                  (QStringList{"/one.html", "/two.html", "/three.html"}),
                                  kStepTimeoutMs);
        QCOMPARE(state_.BrowserApp.get(), first);
    }

    // A copy of the program that is killed takes its Firefox with it, and
    // the next start finds the profile free.
    void killedProgramLeavesNoFirefox() {
        QProcess instance;
        instance.start(QStringLiteral(FIREFOX_INSTANCE),
                       {program_, profile_, server_.url("/one.html")});
        QVERIFY(instance.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(instance.canReadLine(), kStartTimeoutMs);
        const pid_t firefox = instance.readLine().trimmed().toInt();
        QVERIFY(firefox > 0);
        QVERIFY(onProfile(profile_).contains(firefox));
        QVERIFY(kill(pid_t(instance.processId()), SIGKILL) == 0);
        QVERIFY(instance.waitForFinished(5000));
        QTRY_VERIFY_WITH_TIMEOUT(onProfile(profile_).isEmpty(), 10000);

        FirefoxBrowserFactory factory({program_, QString(), std::nullopt});
        QVERIFY(factory.createFirefox());
    }

    // A link at one of the program's names, to a folder or file of the
    // user's (or to a name not there yet): it is left as it is, what it
    // points to keeps its mode, entries and contents, and Firefox runs on a
    // throw-away profile beside ours.
    void linkAtOurNameLeftAlone_data() {
        QTest::addColumn<QString>("name");   // below the program's cache folder
        QTest::addColumn<QString>("target"); // "folder", "file" or "missing"
        QTest::newRow("firefox-profile") << "firefox-profile"
                                         << "folder";
        QTest::newRow("firefox-home") << "firefox-home"
                                      << "folder";
        QTest::newRow("user.js") << "firefox-profile/user.js"
                                 << "file";
        QTest::newRow("marker, dangling") << "firefox-profile/.tavrin-profile"
                                          << "missing";
        QTest::newRow("lock") << "firefox-profile/in-use.lock"
                              << "file";
    }

    void linkAtOurNameLeftAlone() {
        QFETCH(QString, name);
        QFETCH(QString, target);
        QTemporaryDir usersRoot;
        QVERIFY(usersRoot.isValid());
        UserFiles users(usersRoot.path());
        const QString cache = QFileInfo(profile_).absolutePath();
        const QString link = cache + u'/' + name;
        QVERIFY(QDir().mkpath(QFileInfo(link).absolutePath()));
        // In place of what an earlier start made there.
        QDir(link).removeRecursively();
        QFile::remove(link);
        const QString pointsTo = target == "folder" ? users.folder
                                 : target == "file" ? users.file
                                                    : users.folder + "/not-there";
        QVERIFY(QFile::link(pointsTo, link));
        const auto removeLink = qScopeGuard([&] { QFile::remove(link); });
        const QString before = users.state();

        FirefoxBrowserFactory factory({program_, QString(), std::nullopt});
        std::unique_ptr<FirefoxBrowser> browser = factory.createFirefox();
        QVERIFY(browser);
        QVERIFY(browser->navigate(server_.url("/one.html")));
        QVERIFY(waitForMappedWindows(browser->processId(), 1, kStartTimeoutMs));
        QTRY_COMPARE_WITH_TIMEOUT(pagesInOrder(server_), QStringList{"/one.html"}, kStepTimeoutMs);
        QVERIFY(onProfile(profile_).isEmpty()); // a throw-away profile
        browser.reset();
        // Gone with the throw-away profile, once its Firefox has ended.
        QTRY_VERIFY_WITH_TIMEOUT(
            QDir(cache).entryList({"firefox-profile-*"}, QDir::Dirs | QDir::Hidden).isEmpty(),
            10000);

        QCOMPARE(users.state(), before);
        QCOMPARE(QFile::symLinkTarget(link), QFileInfo(pointsTo).absoluteFilePath());
        QVERIFY(!QFileInfo::exists(users.folder + "/not-there"));
    }

    // A Firefox on our profile that is not this copy's is never ended: that
    // of another copy of the program started from another path, that of a
    // copy whose program file was replaced after it started (an upgrade),
    // and one the user started on our profile's path from a shell. Ours runs
    // on a throw-away profile beside it.
    void othersFirefoxLeftRunning_data() {
        QTest::addColumn<QString>("whose");
        QTest::newRow("a copy from another path") << "copy";
        QTest::newRow("a copy whose program was replaced") << "replaced";
        QTest::newRow("the user's, on our profile") << "user";
    }

    void othersFirefoxLeftRunning() {
        QFETCH(QString, whose);
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        // A profile of this case's own: the Firefox killed here counts as
        // crashed in the profile it ran on. It is there, as after a first run.
        const QString profile = elsewhere.filePath("cache/firefox-profile");
        QVERIFY(QDir().mkpath(profile));
        QProcess copy;
        pid_t theirs = -1;
        if (whose == "user") {
            // Started from a shell: its parent is not a copy of the program.
            qint64 started = -1;
            QVERIFY(QProcess::startDetached(program_, {"-profile", profile, "about:blank"},
                                            QString(), &started));
            theirs = pid_t(started);
            QVERIFY(waitForMappedWindows(theirs, 1, kStartTimeoutMs));
        } else {
            const QString program = elsewhere.filePath("tavrin-copy");
            QVERIFY(QFile::copy(QStringLiteral(FIREFOX_INSTANCE), program));
            QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
            copy.start(program, {program_, profile, server_.url("/theirs.html")});
            QVERIFY(copy.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(copy.canReadLine(), kStartTimeoutMs);
            theirs = pid_t(copy.readLine().trimmed().toInt());
            QVERIFY(theirs > 0);
            if (whose == "replaced") {
                // As a package upgrade does: a new file takes the old one's name.
                QVERIFY(QFile::copy(QStringLiteral(FIREFOX_INSTANCE), program + ".new"));
                QVERIFY(::rename(QFile::encodeName(program + ".new").constData(),
                                 QFile::encodeName(program).constData()) == 0);
            }
        }
        QVERIFY(onProfile(profile).contains(theirs));
        const auto endTheirs = qScopeGuard([&] {
            if (copy.state() != QProcess::NotRunning) {
                copy.kill();
                copy.waitForFinished(5000);
            }
            ::kill(theirs, SIGKILL);
        });

        FirefoxBrowserFactory factory({program_, profile, std::nullopt});
        std::unique_ptr<FirefoxBrowser> ours = factory.createFirefox();
        QVERIFY(ours);
        QVERIFY(ours->navigate(server_.url("/ours.html")));
        QVERIFY(ours->processId() > 0 && ours->processId() != theirs);
        QVERIFY(waitForMappedWindows(ours->processId(), 1, kStartTimeoutMs));
        QTRY_VERIFY_WITH_TIMEOUT(server_.paths.contains("/ours.html"), kStepTimeoutMs);
        QVERIFY(!onProfile(profile).contains(ours->processId()));
        QVERIFY(isRunning(theirs));
        QVERIFY(!managedWindowsOf(theirs).isEmpty());
        ours.reset();
        QTest::qWait(1000);
        QVERIFY(isRunning(theirs)); // nor at our end
        // Its own copy of the program takes it along; the user quits it.
        if (copy.state() != QProcess::NotRunning) {
            copy.kill();
            QVERIFY(copy.waitForFinished(5000));
        } else {
            ::kill(theirs, SIGTERM);
        }
        QTRY_VERIFY_WITH_TIMEOUT(onProfile(profile).isEmpty(), 10000);
    }

    // The program is killed while it hands an address to its Firefox: the
    // kernel ends the hand-over with it as it ends Firefox, and nothing of
    // that Firefox is left 5 s later (no window started by the hand-over).
    void killedDuringHandOverLeavesNothing() {
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        const QString profile = elsewhere.filePath("cache/firefox-profile");
        QProcess instance;
        instance.start(QStringLiteral(FIREFOX_INSTANCE),
                       {program_, profile, server_.url("/one.html"), server_.url("/two.html")});
        QVERIFY(instance.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(instance.canReadLine(), kStartTimeoutMs);
        const int firefox = instance.readLine().trimmed().toInt();
        QVERIFY(firefox > 0);
        QTRY_VERIFY_WITH_TIMEOUT(instance.canReadLine(), kStepTimeoutMs);
        QCOMPARE(instance.readLine().trimmed(), QByteArray("handing over"));
        // Every process of that Firefox, the hand-over's too, has its home.
        const QString home = "HOME=" + QFileInfo(profile).absolutePath() + "/firefox-home";
        QVERIFY(withEnvironment(home).contains(firefox));
        QVERIFY(withEnvironment(home).size() >= 2);
        QVERIFY(kill(pid_t(instance.processId()), SIGKILL) == 0);
        QVERIFY(instance.waitForFinished(5000));
        QTest::qWait(5000);
        const QList<int> left = withEnvironment(home);
        QVERIFY2(left.isEmpty(), qPrintable(QString::number(left.size()) + " left"));
    }

private:
    QTemporaryDir home_;
    QString program_;
    QString profile_;
    LocalPageServer server_;
    MainWindowState state_;
};

QTEST_MAIN(TestFirefoxBrowser)
#include "test_firefox_browser.moc"
