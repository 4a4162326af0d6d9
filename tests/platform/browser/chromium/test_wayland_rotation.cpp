// The site rotation's browser in a headless Wayland session, with a real
// Chromium loading pages from a server of the test's own on 127.0.0.1. The
// window is watched from the compositor's side. TAVRIN_TEST_SESSION names
// the session (scripts/test.sh starts both, see scripts/wayland-sessions.sh):
//   gnome  headless mutter with XWayland. The browser's window is an X
//          window there, and mutter, as XWayland's window manager, keeps
//          its state (WM_STATE) and the focus (_NET_ACTIVE_WINDOW) on the
//          root window.
//   sway   headless sway, without XWayland; the X server of the test script
//          stays on offer. The window is looked up in sway's tree (swaymsg).
//   weston headless weston without XWayland: the window is a native one,
//          never hidden there; its state is read from the browser.
//   kde    headless KWin with XWayland: as under GNOME, the window is an X
//          window, and KWin, as XWayland's window manager, keeps its state
//          and the focus on XWayland's root window.
// TAVRIN_TEST_BROWSER=firefox runs the same with Firefox in Chromium's place.

#include "BrowserProcesses.h"
#include "LocalPageServer.h"
#include "browsing/SiteRotation.h"
#include "platform/browser/choice/BrowserChoice.h"
#include "platform/browser/chromium/ChromiumBrowserFactory.h"
#include "platform/browser/chromium/ChromiumLaunch.h"
#include "platform/browser/firefox/FirefoxBrowserFactory.h"
#include "platform/browser/windows/BrowserDisplay.h"
#include "platform/browser/windows/SwayWindows.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRasterWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <iostream>
#include <optional>
#include <string>

namespace {

constexpr int kStartTimeoutMs = 60000;
// A step of a started browser; generous, since CI shares two cores.
constexpr int kStepTimeoutMs = 20000;

QByteArray session() {
    return qgetenv("TAVRIN_TEST_SESSION");
}

bool firefox() {
    return qgetenv("TAVRIN_TEST_BROWSER") == "firefox";
}

// The browser under test on `profile`.
std::unique_ptr<BrowserFactory> browsers(const QString& profile) {
    if (firefox())
        return std::make_unique<FirefoxBrowserFactory>(FirefoxBrowserFactory::Options{
            firstInstalledBrowser(BrowserKind::Firefox).program, profile, std::nullopt});
    return std::make_unique<ChromiumBrowserFactory>(ChromiumBrowserFactory::Options{
        firstInstalledBrowser(BrowserKind::Chromium).program, profile, {}});
}

pid_t processOf(Browser* browser) {
    if (auto* chromium = dynamic_cast<ChromiumBrowser*>(browser))
        return chromium->processId();
    if (auto* firefox = dynamic_cast<FirefoxBrowser*>(browser))
        return firefox->processId();
    return -1;
}

// Processes still running on `profile`, whichever browser.
QList<int> onProfile(const QString& profile) {
    QList<int> found = BrowserProcesses::onProfile(profile);
    const QByteArray wanted = QFile::encodeName(profile);
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().split('\0').contains(wanted))
            found << entry.toInt();
    }
    return found;
}

// One top-level window of the browser as the compositor has it.
struct Window {
    QString id;   // sway's container id, or the X window id
    bool shown;   // in view: not in sway's scratchpad, not minimized
    bool focused; // has the keyboard focus
};

// Runs a helper program; its output, or nothing when it failed. (A search
// that finds nothing fails with nothing on its output: that is an empty
// answer.)
std::optional<QByteArray> run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(kStepTimeoutMs) || process.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    const QByteArray output = process.readAllStandardOutput();
    if (process.exitCode() != 0 &&
        !(process.exitCode() == 1 && output.isEmpty() && process.readAllStandardError().isEmpty()))
        return std::nullopt;
    return output;
}

// sway: the containers of process `pid` in sway's tree.
std::optional<QList<Window>> swayWindowsOf(pid_t pid) {
    const std::optional<QByteArray> tree =
        run(QStringLiteral("swaymsg"),
            {"-s", qEnvironmentVariable("SWAYSOCK"), "-r", "-t", "get_tree"});
    if (!tree)
        return std::nullopt;
    QList<Window> found;
    std::function<void(const QJsonObject&, const QString&)> walk = [&](const QJsonObject& node,
                                                                       QString workspace) {
        if (node.value("type").toString() == QLatin1String("workspace"))
            workspace = node.value("name").toString();
        if (node.value("pid").toInteger() == pid)
            found << Window{QString::number(node.value("id").toInteger()),
                            node.value("visible").toBool() &&
                                workspace != QLatin1String("__i3_scratch"),
                            node.value("focused").toBool()};
        for (const char* children : {"nodes", "floating_nodes"})
            for (const QJsonValue child : node.value(QLatin1String(children)).toArray())
                walk(child.toObject(), workspace);
    };
    walk(QJsonDocument::fromJson(*tree).object(), QString());
    return found;
}

// GNOME, KDE: the X windows of process `pid` that the compositor manages
// (those with a WM_STATE), on XWayland's display. Nothing when a listing failed: a window
// may be destroyed while it is looked at.
std::optional<QList<Window>> xWindowsOf(pid_t pid) {
    const std::optional<QByteArray> ids =
        run(QStringLiteral("xdotool"),
            {"search", "--all", "--pid", QString::number(pid), "--name", "."});
    const std::optional<QByteArray> active =
        run(QStringLiteral("xprop"), {"-root", "-notype", "_NET_ACTIVE_WINDOW"});
    if (!ids || !active)
        return std::nullopt;
    const qulonglong activeId =
        QByteArray(active->mid(active->lastIndexOf(' ') + 1).trimmed()).toULongLong(nullptr, 0);
    QList<Window> found;
    for (const QByteArray& id : ids->split('\n')) {
        if (id.isEmpty())
            continue;
        const std::optional<QByteArray> state =
            run(QStringLiteral("xprop"), {"-id", QString::fromLatin1(id), "WM_STATE"});
        if (!state)
            return std::nullopt;
        if (!state->contains("window state:"))
            continue; // a window of the browser's own that is never shown
        found << Window{QString::fromLatin1(id), state->contains("window state: Normal"),
                        id.toULongLong() == activeId};
    }
    return found;
}

std::optional<QList<Window>> windowsOf(pid_t pid) {
    return session() == "sway" ? swayWindowsOf(pid) : xWindowsOf(pid);
}

// Waits until two listings in a row agree that the browser has one window in
// the state `wanted` says, so a window that is still settling is not taken
// for the final state. The window, and how long it took; nothing on time-out.
struct Seen {
    Window window;
    qint64 afterMs;
};
std::optional<Seen> waitForWindow(pid_t pid, const std::function<bool(const Window&)>& wanted,
                                  const char* what) {
    QElapsedTimer clock;
    clock.start();
    QDeadlineTimer deadline(kStepTimeoutMs);
    std::optional<QList<Window>> last;
    qint64 firstSeen = -1;
    while (!deadline.hasExpired()) {
        last = windowsOf(pid);
        if (last && last->size() == 1 && wanted(last->first())) {
            if (firstSeen < 0)
                firstSeen = clock.elapsed();
            else
                return Seen{last->first(), firstSeen};
        } else {
            firstSeen = -1;
        }
        QTest::qWait(50);
    }
    QString seen;
    for (const Window& w : last.value_or(QList<Window>{}))
        seen += QStringLiteral(" [%1 shown=%2 focused=%3]").arg(w.id).arg(w.shown).arg(w.focused);
    qWarning("no %s window of process %d; last seen:%s", what, int(pid), qPrintable(seen));
    return std::nullopt;
}

bool shownAndFocused(const Window& w) {
    return w.shown && w.focused;
}
bool hidden(const Window& w) {
    return !w.shown;
}

// Closes a window as its user would, through the compositor.
bool closeWindow(const Window& window) {
    if (session() == "sway")
        return run(QStringLiteral("swaymsg"), {"-s", qEnvironmentVariable("SWAYSOCK"),
                                               QStringLiteral("[con_id=%1] kill").arg(window.id)})
            .has_value();
    return run(QStringLiteral("wmctrl"), {"-i", "-c", window.id}).has_value();
}

} // namespace

class TestWaylandRotation : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY2(session() == "gnome" || session() == "sway" || session() == "kde" ||
                     session() == "weston",
                 "run through scripts/test.sh, which starts the Wayland sessions");
        QVERIFY2(!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"), "no Wayland session");
        QVERIFY2(
            firstInstalledBrowser(firefox() ? BrowserKind::Firefox : BrowserKind::Chromium).kind !=
                BrowserKind::None,
            "the browser named is not installed");
        QVERIFY(server_.isListening());
        if (session() == "weston")
            return;
        for (const char* tool : {"swaymsg", "xdotool", "xprop", "wmctrl"})
            QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(), tool);
    }

    // The way the window is hidden and shown comes from the session alone:
    // XWayland under GNOME and KDE, sway's own IPC under sway.
    void routeFollowsTheSession() {
        const BrowserDisplay display =
            chooseBrowserDisplay(QProcessEnvironment::systemEnvironment());
        if (session() == "sway") {
            QCOMPARE(display.route, BrowserDisplay::Route::Sway);
            QCOMPARE(display.swaySocket, qEnvironmentVariable("SWAYSOCK"));
        } else if (session() == "weston") {
            QCOMPARE(display.route, BrowserDisplay::Route::Wayland);
            QVERIFY(display.keepsShown);
        } else {
            QCOMPARE(display.route, BrowserDisplay::Route::X11);
        }
    }

    void init() {
        home_ = std::make_unique<QTemporaryDir>();
        QVERIFY(home_->isValid());
        profile_ = home_->filePath(QStringLiteral("profile"));
        server_.paths.clear();
        state_ = MainWindowState{};
    }

    // Whatever a test did, no process of its browser is left behind.
    void cleanup() {
        const pid_t pid = processOf(state_.BrowserApp.get());
        const QSet<int> tree = pid > 0 ? BrowserProcesses::tree(pid) : QSet<int>{};
        state_.BrowserApp.reset();
        QTRY_VERIFY_WITH_TIMEOUT(BrowserProcesses::running(tree).isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(onProfile(profile_).isEmpty(), 10000);
        QTRY_VERIFY(!BrowserProcesses::haveZombieChild());
    }

    // Through NavigateNext the browser opens a site and its window comes into
    // view with the focus; the next call takes it out of view and opens
    // nothing; the one after opens the next site and brings it back; and so
    // on, twice round.
    void sitesOpenAndWindowAlternates() {
        if (session() == "weston")
            QSKIP("the window is never hidden there");
        const std::unique_ptr<BrowserFactory> browsers_ = browsers(profile_);
        BrowserFactory& factory = *browsers_;
        NavigateNext(state_, factory, server_.url("/one.html"));
        Browser* browser = state_.BrowserApp.get();
        QVERIFY(browser);
        QTRY_COMPARE_WITH_TIMEOUT(server_.paths, QStringList{"/one.html"}, kStartTimeoutMs);
        const pid_t pid = processOf(browser);
        std::optional<Seen> seen = waitForWindow(pid, shownAndFocused, "shown");
        QVERIFY(seen);
        const QString window = seen->window.id;

        const QStringList sites{"/two.html", "/three.html", "/four.html", "/five.html"};
        QStringList opened{"/one.html"};
        for (const QString& site : sites) {
            const bool willShow = !browser->visible().value_or(true);
            NavigateNext(state_, factory, server_.url(site));
            QCOMPARE(browser->visible(), std::optional<bool>(willShow));
            seen = waitForWindow(pid, willShow ? shownAndFocused : hidden,
                                 willShow ? "shown" : "hidden");
            QVERIFY(seen);
            // The same window throughout, not a new one per site.
            QCOMPARE(seen->window.id, window);
            if (willShow) {
                opened << site;
                QTRY_COMPARE_WITH_TIMEOUT(server_.paths, opened, kStepTimeoutMs);
            }
            QCOMPARE(server_.paths, opened);
            qInfo("%s: %s %lld ms after the call", session().constData(),
                  willShow ? "shown and focused" : "hidden", seen->afterMs);
        }
        QCOMPARE(opened, (QStringList{"/one.html", "/three.html", "/five.html"}));
        QCOMPARE(state_.BrowserApp.get(), browser); // one browser for the run
    }

    // A new browser counts as hidden, and its window is out of view even
    // when it only appears after it was told to hide. Dropping the browser
    // (the program ends) makes it quit.
    void newBrowserStartsHidden() {
        if (firefox())
            QSKIP("Firefox starts with its first site, shown");
        if (session() == "weston")
            QSKIP("the window is never hidden there");
        ChromiumBrowserFactory factory({QString(), profile_, {}});
        std::unique_ptr<ChromiumBrowser> browser = factory.createChromium();
        QVERIFY(browser);
        QSignalSpy attached(browser.get(), &ChromiumBrowser::attached);
        QVERIFY(attached.wait(kStartTimeoutMs));
        QCOMPARE(browser->visible(), std::optional<bool>(false));
        QVERIFY(waitForWindow(browser->processId(), hidden, "hidden"));
        const QSet<int> tree = BrowserProcesses::tree(browser->processId());
        browser.reset();
        QTRY_VERIFY_WITH_TIMEOUT(BrowserProcesses::running(tree).isEmpty(), 10000);
    }

    // sway: a window told to hide before it exists is hidden as soon as sway
    // maps it, and then shown and hidden on demand. A plain window of a
    // helper process stands in for the browser's; it maps only once the
    // hide has gone out.
    void swayHidesAWindowThatAppearsLater() {
        if (session() != "sway")
            QSKIP("sway's own IPC");
        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start(QCoreApplication::applicationFilePath(), {"--show-a-window"});
        QVERIFY(helper.waitForStarted());
        const auto endHelper = qScopeGuard([&] {
            helper.kill();
            helper.waitForFinished();
        });
        const pid_t pid = pid_t(helper.processId());
        SwayWindows sway(qEnvironmentVariable("SWAYSOCK"), pid);
        sway.setShown(false);
        QTest::qWait(500); // the hide has gone out and found nothing
        const std::optional<QList<Window>> before = windowsOf(pid);
        QVERIFY(before && before->isEmpty());
        helper.write("show\n");
        QVERIFY(waitForWindow(pid, hidden, "hidden"));
        sway.setShown(true);
        QVERIFY(waitForWindow(pid, shownAndFocused, "shown"));
        sway.setShown(false);
        QVERIFY(waitForWindow(pid, hidden, "hidden"));
        sway.setShown(true);
        QVERIFY(waitForWindow(pid, shownAndFocused, "shown"));
    }

    // The user closes the window through the compositor: the browser quits
    // with every process it started, and from then on nothing opens and
    // nothing is reported.
    void closedWindowEndsTheRotationQuietly() {
        if (session() == "weston")
            QSKIP("weston closes no window from outside");
        const std::unique_ptr<BrowserFactory> browsers_ = browsers(profile_);
        BrowserFactory& factory = *browsers_;
        NavigateNext(state_, factory, server_.url("/one.html"));
        Browser* browser = state_.BrowserApp.get();
        QVERIFY(browser);
        QTRY_VERIFY_WITH_TIMEOUT(!server_.paths.isEmpty(), kStartTimeoutMs);
        const pid_t pid = processOf(browser);
        const std::optional<Seen> seen = waitForWindow(pid, shownAndFocused, "shown");
        QVERIFY(seen);
        const QSet<int> tree = BrowserProcesses::tree(pid);
        QVERIFY2(tree.size() > 1, "the browser runs in more than one process");
        QSignalSpy closed(dynamic_cast<QObject*>(browser), SIGNAL(closed()));

        QVERIFY(closeWindow(seen->window));
        QTRY_COMPARE_WITH_TIMEOUT(browser->visible(), std::nullopt, kStepTimeoutMs);
        QCOMPARE(closed.size(), 1);
        for (int i = 0; i < 3; ++i)
            NavigateNext(state_, factory, server_.url("/after.html"));
        QCOMPARE(state_.BrowserApp.get(), browser);
        QTRY_VERIFY_WITH_TIMEOUT(BrowserProcesses::running(tree).isEmpty(), kStepTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(onProfile(profile_).isEmpty(), kStepTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(!BrowserProcesses::haveZombieChild(), kStepTimeoutMs);
        const std::optional<QList<Window>> left = windowsOf(pid);
        QVERIFY(left && left->isEmpty());
        QCOMPARE(server_.paths, QStringList{"/one.html"});
    }

    // weston: a native window could not come back once minimized, so it is
    // never hidden, by either browser. Each call opens the next site in the
    // same window, which counts as shown throughout; Chromium reports it in
    // its normal state, never minimized. (Headless weston has no keyboard,
    // so no window there is ever active: the state is read from the
    // browser's side.)
    void westonKeepsTheWindowShown() {
        if (session() != "weston")
            QSKIP("a session without XWayland");
        const std::unique_ptr<BrowserFactory> browsers_ = browsers(profile_);
        NavigateNext(state_, *browsers_, server_.url("/one.html"));
        Browser* browser = state_.BrowserApp.get();
        QVERIFY(browser);
        QVERIFY(!browser->canHide());
        QTRY_COMPARE_WITH_TIMEOUT(pagesInOrder(), QStringList{"/one.html"}, kStartTimeoutMs);
        auto* chromium = dynamic_cast<ChromiumBrowser*>(browser);
        QCOMPARE(chromium == nullptr, firefox());
        const auto windowState = [&] {
            if (!chromium)
                return QStringLiteral("normal"); // Firefox tells nothing of it
            QString state;
            bool answered = false;
            chromium->requestWindowState([&](const QString& s) {
                state = s;
                answered = true;
            });
            return QTest::qWaitFor([&] { return answered; }, kStepTimeoutMs) ? state : QString();
        };
        QCOMPARE(windowState(), QStringLiteral("normal"));
        QStringList opened{"/one.html"};
        for (const char* site : {"/two.html", "/three.html", "/four.html"}) {
            NavigateNext(state_, *browsers_, server_.url(QLatin1String(site)));
            opened << QLatin1String(site);
            // Firefox takes its first later site once it has surely started.
            QTRY_COMPARE_WITH_TIMEOUT(pagesInOrder(), opened, kStartTimeoutMs);
            QCOMPARE(browser->visible(), std::optional<bool>(true));
            QCOMPARE(windowState(), QStringLiteral("normal"));
        }
        QCOMPARE(state_.BrowserApp.get(), browser);
    }

private:
    // The pages asked for, in order; Firefox may ask twice for the page it
    // started with.
    QStringList pagesInOrder() const {
        QStringList pages = server_.paths;
        pages.removeDuplicates();
        return pages;
    }

    LocalPageServer server_;
    MainWindowState state_;
    std::unique_ptr<QTemporaryDir> home_;
    QString profile_;
};

int main(int argc, char** argv) {
    // The session as a desktop hands it to its programs, before anything
    // reads the environment.
    const QByteArray which = session();
    qputenv("XDG_SESSION_TYPE", "wayland");
    if (which == "gnome") {
        qputenv("WAYLAND_DISPLAY", qgetenv("TAVRIN_GNOME_WAYLAND"));
        qputenv("DISPLAY", qgetenv("TAVRIN_GNOME_DISPLAY"));
        qputenv("XAUTHORITY", qgetenv("TAVRIN_GNOME_XAUTHORITY"));
        qputenv("DBUS_SESSION_BUS_ADDRESS", qgetenv("TAVRIN_GNOME_BUS"));
        qunsetenv("SWAYSOCK");
    } else if (which == "sway") {
        qputenv("WAYLAND_DISPLAY", qgetenv("TAVRIN_SWAY_WAYLAND"));
        qputenv("SWAYSOCK", qgetenv("TAVRIN_SWAY_SOCK"));
    } else if (which == "weston") {
        qputenv("WAYLAND_DISPLAY", qgetenv("TAVRIN_WESTON_WAYLAND"));
        qunsetenv("DISPLAY");
        qunsetenv("SWAYSOCK");
    } else if (which == "kde") {
        qputenv("WAYLAND_DISPLAY", qgetenv("TAVRIN_KDE_WAYLAND"));
        qputenv("DISPLAY", qgetenv("TAVRIN_KDE_DISPLAY"));
        qunsetenv("XAUTHORITY");
        qputenv("DBUS_SESSION_BUS_ADDRESS", qgetenv("TAVRIN_KDE_BUS"));
        qputenv("XDG_CURRENT_DESKTOP", "KDE");
        qunsetenv("SWAYSOCK");
    }
    if (argc > 1 && argv[1] == std::string("--show-a-window")) {
        // The helper: a native window, once told on standard input.
        qputenv("QT_QPA_PLATFORM", "wayland");
        QGuiApplication app(argc, argv);
        std::string line;
        std::getline(std::cin, line);
        QRasterWindow window;
        window.setTitle(QStringLiteral("stand-in"));
        window.show();
        return app.exec();
    }
    QTemporaryDir runtime; // the compositors' own folders belong to them
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    TestWaylandRotation test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_wayland_rotation.moc"
