// Memory and steady processor time of the external browser as the site
// rotation runs it, against a plain start of the same browser program on the
// same page. Each gets a fresh profile and one small page served from
// 127.0.0.1, shown in its window; once it has settled, the proportional set
// size (PSS) of its whole process tree is read from /proc, and its processor
// time is taken over a quiet stretch. The two are measured in turn, several
// rounds in one run. Prints figures; never fails on them.
//
// usage: bench_browser_footprint [--rounds N] [--settle SECONDS] [--seconds SECONDS]
// Run under X with a window manager: DISPLAY must be set.

#include "BenchPage.h"
#include "BrowserProcesses.h"
#include "platform/browser/chromium/ChromiumBrowserFactory.h"
#include "platform/browser/chromium/ChromiumLaunch.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

using namespace bench;

// Processor time (user and system) of the processes so far, in clock ticks.
qint64 treeCpuTicks(const QSet<int>& tree) {
    qint64 total = 0;
    for (int pid : tree) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // Fields after the command name, which may hold blanks.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 12)
            total += fields.at(11).toLongLong() + fields.at(12).toLongLong();
    }
    return total;
}

struct Figures {
    qint64 pssKiB = -1;
    qsizetype processes = 0;
    double cpuPercent = -1;
};

// Lets the browser settle, then reads its tree's memory and its processor
// time over `seconds`.
Figures measure(int root, int settleSeconds, int seconds) {
    waitFor(settleSeconds * 1000);
    Figures f;
    const QSet<int> tree = BrowserProcesses::tree(root);
    f.processes = tree.size();
    f.pssKiB = treePssKiB(tree);
    const qint64 before = treeCpuTicks(tree);
    QElapsedTimer clock;
    clock.start();
    waitFor(seconds * 1000);
    const qint64 ticks = treeCpuTicks(BrowserProcesses::tree(root)) - before;
    f.cpuPercent = 100.0 * ticks / sysconf(_SC_CLK_TCK) / (clock.elapsed() / 1000.0);
    return f;
}

Figures measureOurs(PageServer& server, int settle, int seconds) {
    QTemporaryDir home;
    ChromiumBrowserFactory factory({QString(), home.filePath(QStringLiteral("profile")), {}});
    std::unique_ptr<ChromiumBrowser> browser = factory.createChromium();
    if (!browser)
        return {};
    const int before = server.requests();
    browser->navigate(server.url());
    browser->setVisible(true);
    if (!waitUntil([&] { return server.requests() > before; }, 30000))
        return {};
    const int pid = browser->processId();
    Figures f = measure(pid, settle, seconds);
    browser.reset();
    waitUntil([&] { return !QFile::exists(QStringLiteral("/proc/%1").arg(pid)); }, 10000);
    return f;
}

Figures measurePlain(PageServer& server, int settle, int seconds) {
    QTemporaryDir home;
    QStringList arguments{QStringLiteral("--user-data-dir=") + home.filePath("profile"),
                          QStringLiteral("--no-first-run")};
    if (geteuid() == 0)
        arguments << QStringLiteral("--no-sandbox"); // it refuses root otherwise
    arguments << server.url();
    QProcess plain;
    plain.setStandardErrorFile(QProcess::nullDevice());
    plain.setStandardOutputFile(QProcess::nullDevice());
    const int before = server.requests();
    plain.start(findChromiumBinary(), arguments);
    if (!plain.waitForStarted() || !waitUntil([&] { return server.requests() > before; }, 30000))
        return {};
    Figures f = measure(static_cast<int>(plain.processId()), settle, seconds);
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
    int rounds = 3, settle = 8, seconds = 10;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--rounds"))
            rounds = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--settle"))
            settle = args.at(i + 1).toInt();
        else if (args.at(i) == QLatin1String("--seconds"))
            seconds = args.at(i + 1).toInt();
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::printf("DISPLAY is not set; nothing measured.\n");
        return 0;
    }
    if (findChromiumBinary().isEmpty()) {
        std::printf("No Chromium-family browser installed; nothing measured.\n");
        return 0;
    }
    PageServer server;
    std::printf("Browser: %s; one page from 127.0.0.1, settled %d s, CPU over %d s\n",
                qPrintable(findChromiumBinary()), settle, seconds);
    std::printf("%-6s %-22s %-22s %-10s %-18s\n", "round", "Tavrin's browser", "plain browser",
                "PSS ratio", "CPU (% of a core)");
    QList<double> ratios, oursMiB, plainMiB;
    for (int round = 1; round <= rounds; ++round) {
        const Figures ours = measureOurs(server, settle, seconds);
        const Figures plain = measurePlain(server, settle, seconds);
        if (ours.pssKiB <= 0 || plain.pssKiB <= 0) {
            std::printf("%-6d a browser did not start or load the page\n", round);
            continue;
        }
        const double ratio = double(ours.pssKiB) / double(plain.pssKiB);
        ratios << ratio;
        oursMiB << mib(ours.pssKiB);
        plainMiB << mib(plain.pssKiB);
        std::printf("%-6d %6.1f MiB, %2lld procs   %6.1f MiB, %2lld procs   %-10.3f %.2f vs %.2f\n",
                    round, mib(ours.pssKiB), qlonglong(ours.processes), mib(plain.pssKiB),
                    qlonglong(plain.processes), ratio, ours.cpuPercent, plain.cpuPercent);
        std::fflush(stdout);
    }
    if (!ratios.isEmpty()) {
        const auto [rmin, rmax] = std::minmax_element(ratios.begin(), ratios.end());
        const auto [omin, omax] = std::minmax_element(oursMiB.begin(), oursMiB.end());
        const auto [pmin, pmax] = std::minmax_element(plainMiB.begin(), plainMiB.end());
        std::printf("Tree PSS: Tavrin's browser %.1f-%.1f MiB, plain %.1f-%.1f MiB, "
                    "ratio %.3f-%.3f (target <= 0.85)\n",
                    *omin, *omax, *pmin, *pmax, *rmin, *rmax);
    }
    return 0;
}
