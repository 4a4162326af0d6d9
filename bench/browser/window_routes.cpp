// How the browser's window can be hidden and shown in a Wayland session, for
// each way of running it that the session allows: the browser is started on
// that route, shown, then hidden and shown again a few times, and the window
// is watched from the compositor's side. Prints, per route and round, how
// long after the call the window was out of view, and back in view with the
// focus, or that it never was within the wait. Never fails on the figures.
//
// usage: bench_browser_window_routes gnome|sway   (run_wayland_windows.sh
//        starts the sessions and sets the environment)
//   gnome  X11 (XWayland; mutter's WM_STATE and _NET_ACTIVE_WINDOW on the
//          root window) and Wayland (a native window; watched through the
//          focus of a window of our own that fills the screen beneath it)
//   sway   Wayland (the browser asked to minimize) and Sway (sway's IPC);
//          both watched in sway's tree

#include "platform/browser/chromium/ChromiumBrowserFactory.h"
#include "platform/browser/windows/BrowserDisplay.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRasterWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

constexpr int kWaitMs = 6000;

enum class View { Shown, Hidden, Unknown };

void waitMs(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

std::optional<QByteArray> run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(kWaitMs) || process.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return process.readAllStandardOutput();
}

// sway: in view (and focused) or in the scratchpad / not visible.
View swayView(pid_t pid) {
    const std::optional<QByteArray> tree =
        run("swaymsg", {"-s", qEnvironmentVariable("SWAYSOCK"), "-r", "-t", "get_tree"});
    if (!tree)
        return View::Unknown;
    int shown = 0, hidden = 0;
    std::function<void(const QJsonObject&, QString)> walk = [&](const QJsonObject& node,
                                                                QString workspace) {
        if (node.value("type").toString() == QLatin1String("workspace"))
            workspace = node.value("name").toString();
        if (node.value("pid").toInteger() == pid) {
            const bool inView =
                node.value("visible").toBool() && workspace != QLatin1String("__i3_scratch");
            (inView && node.value("focused").toBool() ? shown : hidden) += 1;
        }
        for (const char* children : {"nodes", "floating_nodes"})
            for (const QJsonValue child : node.value(QLatin1String(children)).toArray())
                walk(child.toObject(), workspace);
    };
    walk(QJsonDocument::fromJson(*tree).object(), QString());
    if (shown + hidden != 1)
        return View::Unknown;
    return shown ? View::Shown : View::Hidden;
}

// GNOME, X11 route: the browser's managed X window, Normal and active, or
// Iconic.
View xView(pid_t pid) {
    const std::optional<QByteArray> ids =
        run("xdotool", {"search", "--all", "--pid", QString::number(pid), "--name", "."});
    const std::optional<QByteArray> active =
        run("xprop", {"-root", "-notype", "_NET_ACTIVE_WINDOW"});
    if (!ids || !active)
        return View::Unknown;
    const qulonglong activeId =
        QByteArray(active->mid(active->lastIndexOf(' ') + 1).trimmed()).toULongLong(nullptr, 0);
    for (const QByteArray& id : ids->split('\n')) {
        if (id.isEmpty())
            continue;
        const std::optional<QByteArray> state =
            run("xprop", {"-id", QString::fromLatin1(id), "WM_STATE"});
        if (!state || !state->contains("window state:"))
            continue;
        if (state->contains("window state: Iconic"))
            return View::Hidden;
        return id.toULongLong() == activeId ? View::Shown : View::Unknown;
    }
    return View::Unknown;
}

// GNOME, native route: our own window fills the screen beneath the browser;
// it has the focus exactly while the browser's window is out of view.
View focusView(QWindow* beneath) {
    return beneath->isActive() ? View::Hidden : View::Shown;
}

// How long until `view` says `wanted` twice in a row; -1 if it never does.
qint64 timeUntil(const std::function<View()>& view, View wanted) {
    QElapsedTimer clock;
    clock.start();
    qint64 first = -1;
    while (clock.elapsed() < kWaitMs) {
        if (view() == wanted) {
            if (first >= 0)
                return first;
            first = clock.elapsed();
        } else {
            first = -1;
        }
        waitMs(50);
    }
    return -1;
}

QString figure(qint64 ms) {
    return ms < 0 ? QStringLiteral("never (%1 s)").arg(kWaitMs / 1000)
                  : QStringLiteral("%1 ms").arg(ms);
}

void measure(const char* name, BrowserDisplay display, const std::function<View(pid_t)>& view) {
    QTemporaryDir home;
    ChromiumBrowserFactory factory({QString(), home.filePath("profile"), {}, display});
    std::unique_ptr<ChromiumBrowser> browser = factory.createChromium();
    if (!browser) {
        std::printf("%-8s the browser did not start\n", name);
        return;
    }
    // Asked at once, so the browser never starts hidden: a window that
    // cannot come back is seen at least once.
    browser->navigate(QStringLiteral("data:text/html,<h1>route</h1>"));
    browser->setVisible(true);
    bool attached = false;
    QObject::connect(browser.get(), &ChromiumBrowser::attached, [&] { attached = true; });
    QElapsedTimer clock;
    clock.start();
    while (!attached && clock.elapsed() < 60000)
        waitMs(50);
    const pid_t pid = browser->processId();
    const auto look = [&] { return view(pid); };
    std::printf("%-8s first shown with the focus: %s\n", name,
                qPrintable(figure(timeUntil(look, View::Shown))));
    for (int round = 1; round <= 3; ++round) {
        browser->setVisible(false);
        const qint64 hidden = timeUntil(look, View::Hidden);
        browser->setVisible(true);
        const qint64 shown = timeUntil(look, View::Shown);
        std::printf("%-8s round %d: out of view %s, back with the focus %s\n", name, round,
                    qPrintable(figure(hidden)), qPrintable(figure(shown)));
        std::fflush(stdout);
    }
    browser.reset();
    waitMs(3000); // it quits meanwhile
}

} // namespace

int main(int argc, char** argv) {
    const QByteArray session = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (session != "gnome" && session != "sway") {
        std::fprintf(stderr, "usage: %s gnome|sway\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "wayland");
    QGuiApplication app(argc, argv);
    std::printf("Hiding and showing the browser window in headless %s:\n", session.constData());
    if (session == "sway") {
        measure("Wayland", {BrowserDisplay::Route::Wayland, {}}, swayView);
        measure("Sway", {BrowserDisplay::Route::Sway, qEnvironmentVariable("SWAYSOCK")}, swayView);
        return 0;
    }
    measure("X11", {BrowserDisplay::Route::X11, {}}, xView);
    QRasterWindow beneath;
    beneath.setTitle(QStringLiteral("beneath"));
    beneath.showMaximized();
    waitMs(1000);
    measure("Wayland", {BrowserDisplay::Route::Wayland, {}},
            [&](pid_t) { return focusView(&beneath); });
    return 0;
}
