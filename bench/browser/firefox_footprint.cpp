// Firefox as the site rotation runs it, against a plain start of the same
// Firefox program on the same page: the time from the start to the page's
// request, and the proportional set size (PSS) of the whole process tree
// once it has settled. Each gets a fresh profile (and a home of its own) and
// one small page served from 127.0.0.1, shown in its window. The two are
// measured in turn, several rounds in one run. Prints figures; never fails
// on them.
//
// usage: bench_firefox_footprint [--rounds N] [--settle SECONDS]
// Run under X with a window manager and a session bus: DISPLAY and
// DBUS_SESSION_BUS_ADDRESS must be set.

#include "BenchPage.h"
#include "BrowserProcesses.h"
#include "platform/browser/choice/BrowserChoice.h"
#include "platform/browser/firefox/FirefoxBrowserFactory.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

using namespace bench;

// The result of one measurement. A default-constructed value, with pssKiB at -1, tells main that
// the browser did not start or did not request the page.
struct Figures {
    qint64 pssKiB = -1;
    qsizetype processes = 0;
    qint64 firstPageMs = -1;
};

// Waits with the event loop running, so the page server can still answer, then takes the process
// tree once for both figures. A process that ends before its memory is read still counts in
// processes but adds nothing to pssKiB.
Figures settleAndRead(int root, int settleSeconds) {
    waitFor(settleSeconds * 1000);
    Figures f;
    const QSet<int> tree = BrowserProcesses::tree(root);
    f.processes = tree.size();
    f.pssKiB = treePssKiB(tree);
    return f;
}

Figures measureOurs(const QString& program, PageServer& server, int settle) {
    // Declared before the factory and the browser, so it is destroyed after them and the profile
    // directory is still there while the browser shuts down, on the early returns too.
    QTemporaryDir cache;
    FirefoxBrowserFactory factory({program, cache.filePath(QStringLiteral("profile")), {}});
    std::unique_ptr<FirefoxBrowser> browser = factory.createFirefox();
    if (!browser)
        return {};
    // The server's count runs on across all measurements, so only an increase shows that this
    // browser asked for the page: with 4 requests so far, the wait ends at the fifth.
    const int before = server.requests();
    QElapsedTimer clock;
    clock.start();
    browser->navigate(server.url());
    browser->setVisible(true);
    if (!waitUntil([&] { return server.requests() > before; }, 60000))
        return {};
    // Read before settling, or the settle time would be included. waitUntil checks about every 20
    // ms, so the figure can be late by roughly that much.
    const qint64 firstPage = clock.elapsed();
    Figures f = settleAndRead(browser->processId(), settle);
    f.firstPageMs = firstPage;
    browser.reset();
    return f;
}

Figures measurePlain(const QString& program, PageServer& server, int settle) {
    // Declared before the process: on an early return the QProcess destructor kills a running
    // Firefox and waits for it before this directory is removed.
    QTemporaryDir home;
    QProcess plain;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    // When set, these override the locations derived from HOME and would lead Firefox out of its
    // temporary home.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        environment.remove(QString::fromLatin1(name));
    plain.setProcessEnvironment(environment);
    plain.setStandardErrorFile(QProcess::nullDevice());
    plain.setStandardOutputFile(QProcess::nullDevice());
    QDir().mkpath(home.filePath(QStringLiteral("profile"))); // it must exist
    const int before = server.requests();
    QElapsedTimer clock;
    clock.start();
    plain.start(program, {QStringLiteral("-profile"), home.filePath(QStringLiteral("profile")),
                          server.url()});
    // A failed start returns at once, without spending the 60 seconds on waiting for a request.
    if (!plain.waitForStarted() || !waitUntil([&] { return server.requests() > before; }, 60000))
        return {};
    const qint64 firstPage = clock.elapsed();
    Figures f = settleAndRead(static_cast<int>(plain.processId()), settle);
    f.firstPageMs = firstPage;
    // PSS divides shared pages among the processes that map them, so a Firefox left running would
    // lower the next round's figures. It gets 10 seconds to quit by itself before it is killed.
    plain.terminate();
    if (!plain.waitForFinished(10000))
        plain.kill();
    plain.waitForFinished(5000);
    return f;
}

double mib(qint64 kib) {
    return kib / 1024.0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int rounds = 3, settle = 8;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--rounds"))
            rounds = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--settle"))
            settle = args.at(i + 1).toInt();
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::printf("DISPLAY is not set; nothing measured.\n");
        return 0;
    }
    const BrowserChoice firefox = firstInstalledBrowser(BrowserKind::Firefox);
    if (firefox.kind != BrowserKind::Firefox) {
        std::printf("No Firefox installed; nothing measured.\n");
        return 0;
    }
    PageServer server;
    std::printf("Firefox: %s; one page from 127.0.0.1, settled %d s\n", qPrintable(firefox.program),
                settle);
    std::printf("%-6s %-30s %-30s %s\n", "round", "Tavrin's Firefox", "plain Firefox", "PSS ratio");
    QList<double> ratios, oursMiB, plainMiB, oursMs, plainMs;
    for (int round = 1; round <= rounds; ++round) {
        const Figures ours = measureOurs(firefox.program, server, settle);
        const Figures plain = measurePlain(firefox.program, server, settle);
        if (ours.pssKiB <= 0 || plain.pssKiB <= 0) {
            std::printf("%-6d a Firefox did not start or load the page\n", round);
            std::fflush(stdout);
            continue;
        }
        const double ratio = double(ours.pssKiB) / double(plain.pssKiB);
        ratios << ratio;
        oursMiB << mib(ours.pssKiB);
        plainMiB << mib(plain.pssKiB);
        oursMs << ours.firstPageMs;
        plainMs << plain.firstPageMs;
        std::printf("%-6d %6.1f MiB %2lld procs %6.2f s  %6.1f MiB %2lld procs %6.2f s  %.3f\n",
                    round, mib(ours.pssKiB), qlonglong(ours.processes), ours.firstPageMs / 1e3,
                    mib(plain.pssKiB), qlonglong(plain.processes), plain.firstPageMs / 1e3, ratio);
        std::fflush(stdout);
    }
    if (!ratios.isEmpty()) {
        const auto range = [](const QList<double>& v) {
            return std::minmax_element(v.begin(), v.end());
        };
        const auto [rmin, rmax] = range(ratios);
        const auto [omin, omax] = range(oursMiB);
        const auto [pmin, pmax] = range(plainMiB);
        const auto [otmin, otmax] = range(oursMs);
        const auto [ptmin, ptmax] = range(plainMs);
        std::printf("Tree PSS: Tavrin's Firefox %.1f-%.1f MiB, plain %.1f-%.1f MiB, ratio "
                    "%.3f-%.3f (target <= 0.85)\n",
                    *omin, *omax, *pmin, *pmax, *rmin, *rmax);
        std::printf("Start to the page's request: Tavrin's Firefox %.2f-%.2f s, plain "
                    "%.2f-%.2f s\n",
                    *otmin / 1e3, *otmax / 1e3, *ptmin / 1e3, *ptmax / 1e3);
    }
    return 0;
}
