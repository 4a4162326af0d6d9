// Another copy of the program as far as its Firefox goes: starts it through
// the factory on `profile` with `address`, prints Firefox's process id once
// its window is up, and waits to be killed. Given a second address, it then
// hands that one over and prints "handing over" as the hand-over starts.
//
// usage: firefox_instance <program> <profile> <address> [<second address>]

#include "platform/browser/firefox/FirefoxBrowserFactory.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <program> <profile> <address> [<address>]\n", argv[0]);
        return 2;
    }
    FirefoxBrowserFactory factory(
        {QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]), std::nullopt});
    std::unique_ptr<FirefoxBrowser> browser = factory.createFirefox();
    if (!browser || !browser->navigate(QString::fromLocal8Bit(argv[3])))
        return 1;
    browser->setVisible(true);
    QObject::connect(browser.get(), &FirefoxBrowser::windowShownUp, &app, [&] {
        std::printf("%d\n", int(browser->processId()));
        std::fflush(stdout);
        if (argc > 4 && browser->navigate(QString::fromLocal8Bit(argv[4]))) {
            std::printf("handing over\n");
            std::fflush(stdout);
        }
    });
    return app.exec();
}
