// Another copy of the program as far as its browser goes: starts the external
// browser through the factory on `profile` (the installed browser, or
// `program` in its place), prints the browser's process id once it runs, and
// waits to be killed. Tests use it to leave behind what a killed copy leaves.
//
// usage: browser_instance <profile> [program]

#include "platform/browser/chromium/ChromiumBrowserFactory.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <profile> [program]\n", argv[0]);
        return 2;
    }
    const QString program = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    ChromiumBrowserFactory factory({program, QString::fromLocal8Bit(argv[1]), {}});
    std::unique_ptr<ChromiumBrowser> browser = factory.createChromium();
    if (!browser)
        return 1;
    const auto report = [&] {
        std::printf("%d\n", int(browser->processId()));
        std::fflush(stdout);
    };
    // A real browser is reported once it takes commands; a stand-in at once.
    if (program.isEmpty())
        QObject::connect(browser.get(), &ChromiumBrowser::attached, &app, report);
    else
        QTimer::singleShot(0, &app, report);
    return app.exec();
}
