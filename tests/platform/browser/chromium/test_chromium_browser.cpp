// The site rotation's browser against a real Chromium under X with a window
// manager, loading pages from a server of the test's own on 127.0.0.1.

#include "BrowserProcesses.h"
#include "LocalPageServer.h"
#include "UserFiles.h"
#include "XWindows.h"
#include "browsing/SiteRotation.h"
#include "platform/browser/chromium/ChromiumBrowserFactory.h"
#include "platform/browser/chromium/ChromiumLaunch.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>
#include <csignal>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using BrowserProcesses::haveZombieChild;

constexpr int kStartTimeoutMs = 30000;
// A step of a started browser; generous, since CI shares two cores.
constexpr int kStepTimeoutMs = 15000;

// Sets environment variables for as long as it lives.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::initializer_list<std::pair<const char*, QString>> values) {
        for (const auto& [name, value] : values) {
            saved_.emplace_back(name, qEnvironmentVariableIsSet(name)
                                          ? std::optional<QByteArray>(qgetenv(name))
                                          : std::nullopt);
            qputenv(name, QFile::encodeName(value));
        }
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

private:
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

std::optional<QStringList> waitForMappedWindows(pid_t pid, qsizetype count) {
    return xwindows::waitForMappedWindows(pid, count, kStepTimeoutMs);
}

using xwindows::windowRect;

// The browser's window state as the browser itself reports it.
QString windowState(ChromiumBrowser& browser) {
    QString state;
    bool answered = false;
    browser.requestWindowState([&](const QString& s) {
        state = s;
        answered = true;
    });
    if (!QTest::qWaitFor([&] { return answered; }, kStepTimeoutMs))
        return QString();
    return state;
}

} // namespace

class TestChromiumBrowser : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // A skip would read as a pass: without its X server the test fails.
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"),
                 "needs an X server with a window manager on DISPLAY (scripts/test.sh starts one)");
        QVERIFY2(!findChromiumBinary().isEmpty(), "no Chromium-family browser installed");
        QVERIFY(server_.isListening());
        QVERIFY(!QStandardPaths::findExecutable("xdotool").isEmpty());
        QVERIFY(!QStandardPaths::findExecutable("wmctrl").isEmpty());
    }

    void init() {
        home_ = std::make_unique<QTemporaryDir>();
        QVERIFY(home_->isValid());
        profile_ = home_->filePath(QStringLiteral("profile"));
        server_.paths.clear();
    }

    // Whatever a test did, no process of its browser is left behind.
    void cleanup() {
        state_.BrowserApp.reset();
        QTRY_VERIFY_WITH_TIMEOUT(BrowserProcesses::onProfile(profile_).isEmpty(), 10000);
        QTRY_VERIFY(!haveZombieChild());
    }

    // Through NavigateNext the browser opens a site and shows its window,
    // then hides it and opens nothing, then opens the next one.
    void sitesOpenAndWindowAlternates() {
        // Our own window: the shown browser goes beside it.
        QWidget ours;
        ours.setGeometry(40, 40, 360, 300);
        ours.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ours));
        ChromiumBrowserFactory factory({QString(), profile_, {}});
        NavigateNext(state_, factory, server_.url("/one.html"));
        auto* browser = dynamic_cast<ChromiumBrowser*>(state_.BrowserApp.get());
        QVERIFY(browser);
        // Asked before the browser had started: carried out once it attached.
        QTRY_COMPARE_WITH_TIMEOUT(server_.paths, QStringList{"/one.html"}, kStartTimeoutMs);
        QCOMPARE(browser->visible(), std::optional<bool>(true));
        QTRY_COMPARE_WITH_TIMEOUT(windowState(*browser), QStringLiteral("normal"), kStepTimeoutMs);
        const std::optional<QStringList> shown = waitForMappedWindows(browser->processId(), 1);
        QVERIFY(shown);
        QTRY_VERIFY_WITH_TIMEOUT(!windowRect(shown->first()).intersects(ours.frameGeometry()),
                                 kStepTimeoutMs);

        NavigateNext(state_, factory, server_.url("/two.html"));
        QCOMPARE(browser->visible(), std::optional<bool>(false));
        QTRY_COMPARE_WITH_TIMEOUT(windowState(*browser), QStringLiteral("minimized"),
                                  kStepTimeoutMs);
        QVERIFY(waitForMappedWindows(browser->processId(), 0));

        // Quotes and spaces reach the browser inside the JSON message intact.
        NavigateNext(state_, factory, server_.url(R"(/three.html?q="a b"&x=1)"));
        QTRY_COMPARE_WITH_TIMEOUT(server_.paths.size(), 2, kStepTimeoutMs);
        QCOMPARE(server_.paths.last(), QStringLiteral("/three.html?q=%22a%20b%22&x=1"));
        QCOMPARE(browser->visible(), std::optional<bool>(true));
        QTRY_COMPARE_WITH_TIMEOUT(windowState(*browser), QStringLiteral("normal"), kStepTimeoutMs);
        QVERIFY(waitForMappedWindows(browser->processId(), 1));
        QTRY_VERIFY_WITH_TIMEOUT(!windowRect(shown->first()).intersects(ours.frameGeometry()),
                                 kStepTimeoutMs);

        // An address without a scheme is taken as the address bar would.
        NavigateNext(state_, factory, server_.url("/hide.html"));
        NavigateNext(state_, factory, QStringLiteral("127.0.0.1:%1/four.html").arg(server_.port()));
        QTRY_COMPARE_WITH_TIMEOUT(server_.paths.size(), 3, kStepTimeoutMs);
        QCOMPARE(server_.paths.last(), QStringLiteral("/four.html"));
        QCOMPARE(state_.BrowserApp.get(), browser); // one browser for the run
    }

    // A browser that is killed leaves every later call failing quietly.
    void killedBrowserFailsQuietly() {
        ChromiumBrowserFactory factory({QString(), profile_, {}});
        NavigateNext(state_, factory, server_.url("/one.html"));
        auto* browser = dynamic_cast<ChromiumBrowser*>(state_.BrowserApp.get());
        QVERIFY(browser);
        QTRY_VERIFY_WITH_TIMEOUT(!server_.paths.isEmpty(), kStartTimeoutMs);
        QSignalSpy closed(browser, &ChromiumBrowser::closed);
        QVERIFY(kill(browser->processId(), SIGKILL) == 0);
        QTRY_COMPARE_WITH_TIMEOUT(browser->visible(), std::nullopt, kStepTimeoutMs);
        QCOMPARE(closed.size(), 1);
        for (int i = 0; i < 3; ++i)
            NavigateNext(state_, factory, server_.url("/after.html"));
        QVERIFY(!browser->navigate(server_.url("/after.html")));
        QCOMPARE(state_.BrowserApp.get(), browser);
        QTRY_VERIFY_WITH_TIMEOUT(BrowserProcesses::onProfile(profile_).isEmpty(), 10000);
        QCOMPARE(server_.paths, QStringList{"/one.html"});
    }

    // The user closes the browser's window, or it is destroyed from outside
    // without being asked to close (the browser then runs on with no window
    // at all, and is ended): either way the browser goes, and from then on
    // nothing opens and nothing is reported.
    void closedWindowFailsQuietly_data() {
        QTest::addColumn<QStringList>("closeCommand");
        QTest::newRow("asked to close") << QStringList{"wmctrl", "-i", "-c"};
        QTest::newRow("destroyed") << QStringList{"xdotool", "windowclose"};
    }

    void closedWindowFailsQuietly() {
        QFETCH(QStringList, closeCommand);
        ChromiumBrowserFactory factory({QString(), profile_, {}});
        NavigateNext(state_, factory, server_.url("/one.html"));
        auto* browser = dynamic_cast<ChromiumBrowser*>(state_.BrowserApp.get());
        QVERIFY(browser);
        QTRY_VERIFY_WITH_TIMEOUT(!server_.paths.isEmpty(), kStartTimeoutMs);
        const std::optional<QStringList> windows = waitForMappedWindows(browser->processId(), 1);
        QVERIFY(windows);
        QCOMPARE(QProcess::execute(closeCommand.first(), closeCommand.mid(1) << windows->first()),
                 0);
        QTRY_COMPARE_WITH_TIMEOUT(browser->visible(), std::nullopt, 10000);
        NavigateNext(state_, factory, server_.url("/after.html"));
        NavigateNext(state_, factory, server_.url("/after.html"));
        QTRY_VERIFY_WITH_TIMEOUT(BrowserProcesses::onProfile(profile_).isEmpty(), 10000);
        // The browser is reaped once it has quit.
        QTRY_VERIFY_WITH_TIMEOUT(!haveZombieChild(), kStepTimeoutMs);
        QCOMPARE(server_.paths, QStringList{"/one.html"});
    }

    // The user opens a second window and closes ours: the browser runs on,
    // and the rotation carries on in the window that is left.
    void carriesOnInAnotherWindow() {
        ChromiumBrowserFactory factory({QString(), profile_, {}});
        NavigateNext(state_, factory, server_.url("/one.html"));
        auto* browser = dynamic_cast<ChromiumBrowser*>(state_.BrowserApp.get());
        QVERIFY(browser);
        QTRY_VERIFY_WITH_TIMEOUT(!server_.paths.isEmpty(), kStartTimeoutMs);
        const std::optional<QStringList> ours = waitForMappedWindows(browser->processId(), 1);
        QVERIFY(ours);

        // A second start on the same profile hands its page to the running
        // browser, which opens it in a new window.
        QStringList arguments = chromiumArguments(profile_, geteuid() == 0);
        arguments.removeAll(QStringLiteral("--remote-debugging-pipe"));
        arguments.last() = QStringLiteral("--new-window");
        arguments << server_.url("/other.html");
        QCOMPARE(QProcess::execute(findChromiumBinary(), arguments), 0);
        QTRY_VERIFY_WITH_TIMEOUT(server_.paths.contains(QStringLiteral("/other.html")),
                                 kStepTimeoutMs);
        QVERIFY(waitForMappedWindows(browser->processId(), 2));

        QCOMPARE(QProcess::execute("wmctrl", {"-i", "-c", ours->first()}), 0);
        QVERIFY(waitForMappedWindows(browser->processId(), 1));
        QVERIFY(browser->visible().has_value());

        NavigateNext(state_, factory, server_.url("/hidden.html"));
        NavigateNext(state_, factory, server_.url("/two.html"));
        QTRY_VERIFY_WITH_TIMEOUT(server_.paths.contains(QStringLiteral("/two.html")),
                                 kStepTimeoutMs);
        QVERIFY(!server_.paths.contains(QStringLiteral("/hidden.html")));
        QTRY_COMPARE_WITH_TIMEOUT(windowState(*browser), QStringLiteral("normal"), kStepTimeoutMs);
    }

    // Dropping the browser (the program ends) makes it quit.
    void destroyingEndsTheBrowser() {
        ChromiumBrowserFactory factory({QString(), profile_, {}});
        std::unique_ptr<ChromiumBrowser> browser = factory.createChromium();
        QVERIFY(browser);
        QSignalSpy attached(browser.get(), &ChromiumBrowser::attached);
        QVERIFY(attached.wait(kStartTimeoutMs));
        // A new browser counts as hidden, and its window is minimized.
        QCOMPARE(browser->visible(), std::optional<bool>(false));
        QTRY_COMPARE_WITH_TIMEOUT(windowState(*browser), QStringLiteral("minimized"),
                                  kStepTimeoutMs);
        QVERIFY(!BrowserProcesses::onProfile(profile_).isEmpty());
        // Dropping it returns at once; it quits meanwhile and is reaped.
        QElapsedTimer clock;
        clock.start();
        browser.reset();
        qInfo("dropping the browser returned after %lld ms", clock.elapsed());
        QTRY_VERIFY_WITH_TIMEOUT(BrowserProcesses::onProfile(profile_).isEmpty(), 10000);
        qInfo("the browser quit within %lld ms", clock.elapsed());
        QTRY_VERIFY(!haveZombieChild());
    }

    // Whatever the browser writes stays inside our own cache folder: nothing
    // in the user's own browser settings folder (its crash-report database
    // went there) or anywhere else in the home folder. The folders we make
    // are owner-only even under a umask that lets everyone write. (The run
    // folder of the session is outside the home folder, as on a desktop.)
    void writesOnlyInsideItsCacheFolder() {
        const QString home = home_->filePath(QStringLiteral("home"));
        const QString runtime = home_->filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkpath(home));
        QVERIFY(QDir().mkdir(runtime));
        ScopedEnvironment environment({{"HOME", home},
                                       {"XDG_CONFIG_HOME", home + "/.config"},
                                       {"XDG_CACHE_HOME", home + "/.cache"},
                                       {"XDG_DATA_HOME", home + "/.local/share"},
                                       {"XDG_RUNTIME_DIR", runtime}});
        const mode_t before = umask(0);
        const auto restoreUmask = qScopeGuard([before] { umask(before); });
        profile_ = defaultBrowserProfileDir();
        const QString ours = QFileInfo(profile_).absolutePath();
        QCOMPARE(ours, home + QStringLiteral("/.cache/Kelboro/Tavrin"));

        ChromiumBrowserFactory factory;
        NavigateNext(state_, factory, server_.url("/one.html"));
        auto* browser = dynamic_cast<ChromiumBrowser*>(state_.BrowserApp.get());
        QVERIFY(browser);
        QSignalSpy loaded(browser, &ChromiumBrowser::pageLoaded);
        QVERIFY(loaded.wait(kStartTimeoutMs));
        QCOMPARE(server_.paths, QStringList{"/one.html"});
        state_.BrowserApp.reset();
        QTRY_VERIFY_WITH_TIMEOUT(BrowserProcesses::onProfile(profile_).isEmpty(), 10000);

        const QStringList above{home + "/.cache", home + "/.cache/Kelboro", ours};
        QStringList elsewhere;
        QDirIterator all(home,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
        while (all.hasNext()) {
            const QString path = all.next();
            if (!above.contains(path) && !path.startsWith(ours + u'/'))
                elsewhere << path;
        }
        QVERIFY2(elsewhere.isEmpty(), qPrintable(elsewhere.join(u' ')));
        for (const QString& folder : above) {
            struct stat info {};
            QCOMPARE(stat(QFile::encodeName(folder).constData(), &info), 0);
            QVERIFY2((info.st_mode & 0777) == 0700, qPrintable(folder));
        }
    }

    // Another copy of the program runs its browser on a throw-away profile,
    // since ours is in use. Killed, it leaves that profile behind; the next
    // start of a browser removes it.
    void killedCopysProfileRemovedAtNextStart() {
        ChromiumBrowserFactory factory({QString(), profile_, {}});
        std::unique_ptr<ChromiumBrowser> first = factory.createChromium();
        QVERIFY(first);
        QSignalSpy attached(first.get(), &ChromiumBrowser::attached);
        QVERIFY(attached.wait(kStartTimeoutMs));

        QProcess copy;
        copy.start(QStringLiteral(BROWSER_INSTANCE), {profile_});
        QVERIFY(copy.waitForReadyRead(kStartTimeoutMs));
        const QStringList scratch =
            QDir(home_->path()).entryList({QStringLiteral("profile-*")}, QDir::Dirs);
        QCOMPARE(scratch.size(), 1);
        const QString leftover = home_->filePath(scratch.first());
        QVERIFY(!BrowserProcesses::onProfile(leftover).isEmpty());
        kill(copy.processId(), SIGKILL);
        QVERIFY(copy.waitForFinished(kStepTimeoutMs));
        // Its browser quits once its pipe is gone; the profile stays.
        QTRY_VERIFY_WITH_TIMEOUT(BrowserProcesses::onProfile(leftover).isEmpty(), kStepTimeoutMs);
        QVERIFY(QFileInfo::exists(leftover));

        first.reset();
        QTRY_VERIFY_WITH_TIMEOUT(BrowserProcesses::onProfile(profile_).isEmpty(), 10000);
        std::unique_ptr<ChromiumBrowser> next = factory.createChromium();
        QVERIFY(next);
        QVERIFY(!QFileInfo::exists(leftover));
        QSignalSpy nextAttached(next.get(), &ChromiumBrowser::attached);
        QVERIFY(nextAttached.wait(kStartTimeoutMs));
    }

    // A link at one of the program's names, to a folder or file of the
    // user's: it is left as it is, what it points to keeps its mode,
    // entries and contents, and the browser runs on a throw-away profile.
    void linkAtOurNameLeftAlone_data() {
        QTest::addColumn<QString>("name"); // beside the profile
        QTest::addColumn<bool>("folder");
        QTest::newRow("browser-profile") << "browser-profile" << true;
        QTest::newRow("browser-config") << "browser-config" << true;
        QTest::newRow("browser-shaders") << "browser-shaders" << true;
        QTest::newRow("lock") << "browser-profile/in-use.lock" << false;
    }

    void linkAtOurNameLeftAlone() {
        QFETCH(QString, name);
        QFETCH(bool, folder);
        UserFiles users(home_->path());
        profile_ = home_->filePath("cache/browser-profile");
        const QString link = home_->filePath("cache/" + name);
        QVERIFY(QDir().mkpath(QFileInfo(link).absolutePath()));
        QVERIFY(QFile::link(folder ? users.folder : users.file, link));
        const QString before = users.state();

        ChromiumBrowserFactory factory({QString(), profile_, {}});
        std::unique_ptr<ChromiumBrowser> browser = factory.createChromium();
        QVERIFY(browser);
        QSignalSpy loaded(browser.get(), &ChromiumBrowser::pageLoaded);
        QVERIFY(browser->navigate(server_.url("/one.html")));
        QVERIFY(loaded.wait(kStartTimeoutMs));
        QVERIFY(BrowserProcesses::onProfile(profile_).isEmpty()); // a throw-away one
        browser.reset();
        QTRY_VERIFY_WITH_TIMEOUT(
            QDir(home_->filePath("cache")).entryList({"browser-profile-*"}, QDir::Dirs).isEmpty(),
            10000);
        QCOMPARE(users.state(), before);
        QVERIFY(QFileInfo(link).isSymLink());
    }

    // A browser on our profile that this copy did not start, here one the
    // user started on our profile's path, is left running; ours runs on a
    // throw-away profile.
    void usersBrowserOnOurProfileLeftRunning() {
        qint64 theirs = -1;
        QVERIFY(QProcess::startDetached(
            findChromiumBinary(),
            {"--user-data-dir=" + profile_, "--no-first-run", "--password-store=basic",
             geteuid() == 0 ? "--no-sandbox" : "--no-pings", "about:blank"},
            QString(), &theirs));
        const auto endTheirs = qScopeGuard([&] { ::kill(pid_t(theirs), SIGKILL); });
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(profile_ + "/SingletonLock").isSymLink(),
                                 kStartTimeoutMs);

        ChromiumBrowserFactory factory({QString(), profile_, {}});
        std::unique_ptr<ChromiumBrowser> ours = factory.createChromium();
        QVERIFY(ours);
        QSignalSpy loaded(ours.get(), &ChromiumBrowser::pageLoaded);
        QVERIFY(ours->navigate(server_.url("/one.html")));
        QVERIFY(loaded.wait(kStartTimeoutMs));
        QVERIFY(!BrowserProcesses::onProfile(profile_).contains(int(ours->processId())));
        ours.reset();
        QTest::qWait(1000);
        QVERIFY(BrowserProcesses::running({int(theirs)}).size() == 1);
        ::kill(pid_t(theirs), SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(BrowserProcesses::onProfile(profile_).isEmpty(), 10000);
    }

private:
    LocalPageServer server_;
    MainWindowState state_;
    std::unique_ptr<QTemporaryDir> home_;
    QString profile_;
};

QTEST_MAIN(TestChromiumBrowser)
#include "test_chromium_browser.moc"
