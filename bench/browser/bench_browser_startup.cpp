// Starts the real external browser inside a running event loop and prints how
// long it takes until the first page is up in a shown window, and how long the
// loop was ever kept from running meanwhile. Prints figures; never fails on them.
// Run under X: DISPLAY must be set.

#include "platform/browser/chromium/ChromiumBrowserFactory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {

// Serves one small page on 127.0.0.1 and notes when the first request came.
class PageServer : public QObject {
public:
    explicit PageServer(QElapsedTimer& clock) : clock_(clock) {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->canReadLine())
                        return;
                    if (firstRequestMs_ < 0)
                        firstRequestMs_ = clock_.elapsed();
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                                  "Cache-Control: no-store\r\nConnection: close\r\n"
                                  "Content-Length: 44\r\n\r\n"
                                  "<html><body><h1>Bench page</h1></body></html>");
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url() const {
        return QStringLiteral("http://127.0.0.1:%1/bench.html").arg(server_.serverPort());
    }
    qint64 firstRequestMs() const { return firstRequestMs_; }
    void reset() { firstRequestMs_ = -1; }

private:
    QElapsedTimer& clock_;
    QTcpServer server_;
    qint64 firstRequestMs_ = -1;
};

// Notes the longest gap between ticks of a 10-ms timer beyond its interval.
class StallMeter : public QObject {
public:
    StallMeter() {
        connect(&timer_, &QTimer::timeout, this, [this] {
            const qint64 gap = since_.nsecsElapsed();
            since_.restart();
            if (gap - 10'000'000 > worstNs_)
                worstNs_ = gap - 10'000'000;
        });
        timer_.setTimerType(Qt::PreciseTimer);
        since_.start();
        timer_.start(10);
    }
    double worstMs() const { return worstNs_ / 1e6; }
    void reset() { worstNs_ = 0; }

private:
    QTimer timer_;
    QElapsedTimer since_;
    qint64 worstNs_ = 0;
};

// One start of the browser, as the rotation's first due site makes it:
// create, navigate, show; measured until the page is up in a shown window.
void measureStart(const char* label, ChromiumBrowserFactory& factory, PageServer& server,
                  QElapsedTimer& clock) {
    StallMeter stalls;
    QEventLoop loop;
    std::unique_ptr<ChromiumBrowser> browser;
    qint64 createMs = -1, attachMs = -1, loadMs = -1, shownMs = -1;
    double stallUntilAttach = -1;
    QString state;
    server.reset();

    QTimer::singleShot(200, &loop, [&] {
        stalls.reset();
        clock.start();
        browser = factory.createChromium();
        createMs = clock.elapsed();
        if (!browser) {
            std::printf("No browser could be started.\n");
            loop.exit();
            return;
        }
        browser->navigate(server.url());
        browser->setVisible(true);
        QObject::connect(browser.get(), &ChromiumBrowser::attached, &loop, [&] {
            attachMs = clock.elapsed();
            stallUntilAttach = stalls.worstMs();
        });
        QObject::connect(browser.get(), &ChromiumBrowser::pageLoaded, &loop, [&] {
            if (loadMs >= 0)
                return;
            loadMs = clock.elapsed();
            browser->requestWindowState([&](const QString& s) {
                state = s;
                shownMs = clock.elapsed();
                loop.exit();
            });
        });
        QObject::connect(browser.get(), &ChromiumBrowser::closed, &loop, [&] { loop.exit(); });
    });
    QTimer::singleShot(30000, &loop, [&] { loop.exit(); });
    loop.exec();

    std::printf("%s\n", label);
    std::printf("  create() returned after:               %lld ms\n", createMs);
    std::printf("  browser attached after:                %lld ms\n", attachMs);
    std::printf("  page requested from the server after:  %lld ms\n", server.firstRequestMs());
    std::printf("  page loaded (load event) after:        %lld ms\n", loadMs);
    std::printf("  window confirmed %-8s after:        %lld ms\n", qPrintable(state), shownMs);
    std::printf("  longest event-loop stall until attach: %.1f ms\n", stallUntilAttach);
    std::printf("  longest event-loop stall overall:      %.1f ms\n", stalls.worstMs());

    QElapsedTimer closing;
    closing.start();
    browser.reset();
    std::printf("  destroying the browser (it quits):     %lld ms\n", closing.elapsed());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::printf("DISPLAY is not set; nothing measured.\n");
        return 0;
    }
    QTemporaryDir profile;
    QElapsedTimer clock;
    PageServer server(clock);
    ChromiumBrowserFactory factory({QString(), profile.path() + QStringLiteral("/p"), {}});
    {
        // What the loop sees on this machine with no browser starting.
        StallMeter idle;
        QEventLoop loop;
        QTimer::singleShot(1500, &loop, [&] { loop.exit(); });
        loop.exec();
        std::printf("Longest event-loop stall with nothing starting: %.1f ms\n", idle.worstMs());
    }
    measureStart("First start, new profile:", factory, server, clock);
    measureStart("Later start, existing profile:", factory, server, clock);
    return 0;
}
