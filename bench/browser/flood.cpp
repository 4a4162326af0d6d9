// A browser that floods its pipe, as the event loop meets it: stand-in
// browsers (small shell scripts speaking on the pipe's descriptors) that
// write NUL bytes without end, or well-formed events without end. Prints how
// long until the first is dropped, and the longest time the event loop was
// kept from a 10-ms timer meanwhile. Prints figures; never fails on them.
//
// usage: bench_browser_flood [--seconds S]

#include "platform/browser/chromium/ChromiumBrowserFactory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {

// Notes the longest gap between ticks of a 10-ms timer beyond its interval.
class StallMeter : public QObject {
public:
    StallMeter() {
        connect(&timer_, &QTimer::timeout, this, [this] {
            const qint64 gap = since_.nsecsElapsed();
            since_.restart();
            worstNs_ = std::max(worstNs_, gap - 10'000'000);
        });
        timer_.setTimerType(Qt::PreciseTimer);
        since_.start();
        timer_.start(10);
    }
    double worstMs() const { return worstNs_ / 1e6; }

private:
    QTimer timer_;
    QElapsedTimer since_;
    qint64 worstNs_ = 0;
};

QString writeScript(const QTemporaryDir& dir, const char* name, const QByteArray& body) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write("#!/bin/sh\n" + body + "\n");
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// Runs the stand-in for at most `seconds`; prints when it was dropped (if it
// was) and the longest stall.
void run(const char* label, const QString& program, const QString& profile, int seconds) {
    ChromiumBrowserFactory factory({program, profile, {}});
    StallMeter stalls;
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<ChromiumBrowser> browser = factory.createChromium();
    if (!browser) {
        std::printf("%s: could not start the stand-in\n", label);
        return;
    }
    qint64 droppedMs = -1;
    QEventLoop loop;
    QObject::connect(browser.get(), &ChromiumBrowser::closed, &loop, [&] {
        droppedMs = clock.elapsed();
        loop.quit();
    });
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double worst = stalls.worstMs();
    browser.reset();
    if (droppedMs >= 0)
        std::printf("%-34s dropped after %lld ms; longest event-loop stall %.1f ms\n", label,
                    droppedMs, worst);
    else
        std::printf("%-34s still running after %d s; longest event-loop stall %.1f ms\n", label,
                    seconds, worst);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int seconds = 5;
    const QStringList args = app.arguments();
    if (args.size() > 2 && args.at(1) == QLatin1String("--seconds"))
        seconds = args.at(2).toInt();
    QTemporaryDir dir;
    run("NUL bytes without end:", writeScript(dir, "nul", "exec cat /dev/zero >&4"),
        dir.filePath("p1"), seconds);
    run("well-formed events without end:",
        writeScript(dir, "events",
                    R"(yes '{"method":"Log.entryAdded","params":{}}' | tr '\n' '\0' >&4)"),
        dir.filePath("p2"), seconds);
    return 0;
}
