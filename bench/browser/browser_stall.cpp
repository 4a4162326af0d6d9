// How long the event loop is held up by the site rotation's browser: the
// rotation runs Chromium (through the same NavigateNext the window calls, a
// site a second, shown and hidden by turns) while a 5 ms timer measures how
// late it fires; then the browser is let go as at the program's end, and
// the time that takes and the event loop's hold-up after it are measured.
// Run it on an X server with a window manager and a session bus, as on a
// desktop (run_responsiveness.sh does).
//
// usage: bench_browser_stall [seconds]
// Prints "ticks <n> late_median <ms> late_longest <ms> release <ms> after_longest <ms>".
#include "BenchPage.h"
#include "browsing/SiteRotation.h"
#include "common/MainWindowState.h"
#include "platform/browser/chromium/ChromiumBrowserFactory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kTickMs = 5;

// How late each 5 ms tick comes while it runs.
class StallMeter : public QObject {
public:
    StallMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, [this] {
            const qint64 now = clock_.nsecsElapsed();
            if (last_ >= 0)
                late_.push_back(double(now - last_) / 1e6 - kTickMs);
            last_ = now;
        });
        clock_.start();
        timer_.start(kTickMs);
    }
    std::vector<double> take() {
        last_ = -1;
        return std::exchange(late_, {});
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = -1;
    std::vector<double> late_;
};

double longest(const std::vector<double>& values) {
    return values.empty() ? -1 : *std::max_element(values.begin(), values.end());
}

double median(std::vector<double> values) {
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    bench::PageServer server;
    ChromiumBrowserFactory factory;
    MainWindowState state;
    StallMeter meter;

    // The first site starts the browser; the stall of its start counts too.
    QTimer rotation;
    QObject::connect(&rotation, &QTimer::timeout,
                     [&] { NavigateNext(state, factory, server.url()); });
    NavigateNext(state, factory, server.url());
    rotation.start(1000);
    bench::waitFor(seconds * 1000);
    rotation.stop();
    const std::vector<double> running = meter.take();

    QElapsedTimer release;
    release.start();
    state.BrowserApp.reset();
    const double releaseMs = double(release.nsecsElapsed()) / 1e6;
    bench::waitFor(3000); // the browser quits meanwhile
    const std::vector<double> after = meter.take();

    std::printf("ticks %zu late_median %.1f late_longest %.1f release %.1f after_longest %.1f\n",
                running.size(), median(running), longest(running), releaseMs, longest(after));
    return 0;
}
