#include "platform/browser/chromium/ChromiumBrowserFactory.h"

#include "platform/browser/chromium/ChromiumLaunch.h"
#include "platform/browser/profile/BrowserProfile.h"

#include <unistd.h>

std::unique_ptr<ChromiumBrowser> ChromiumBrowserFactory::createChromium() {
    const QString program = options_.program.isEmpty() ? findChromiumBinary() : options_.program;
    if (program.isEmpty())
        return nullptr;

    // Another copy of the program may have its browser on our profile; ours
    // then gets a throw-away profile beside it, removed when it ends.
    BrowserProfile chosen = chooseBrowserProfile(
        options_.profileDir.isEmpty() ? defaultBrowserProfileDir() : options_.profileDir,
        chromiumProfileLayout(), profileInUse);
    if (chosen.path.isEmpty())
        return nullptr;
    const QString profile = chosen.path;

    const BrowserDisplay display =
        options_.display.value_or(chooseBrowserDisplay(QProcessEnvironment::systemEnvironment()));
    QStringList arguments = chromiumArguments(profile, geteuid() == 0);
    // As a native Wayland client, a browser with its graphics thread inside
    // the browser process hung in about half of the times the user
    // closed its window, and never quit; with a graphics process of its own
    // it quit every time.
    if (display.route != BrowserDisplay::Route::X11)
        arguments.removeAll(QStringLiteral("--in-process-gpu"));
    const QString firstPage = arguments.takeLast();
    arguments << browserDisplayArguments(display) << options_.extraArguments << firstPage;

    auto process = std::make_unique<ChromiumProcess>();
    if (!process->start(program, arguments, browserEnvironment(chosen)))
        return nullptr;
    auto browser = std::make_unique<ChromiumBrowser>(std::move(process));
    browser->holdUntilEnded(std::make_shared<BrowserProfile>(std::move(chosen)));
    browser->hideAndShowIn(display);
    if (display.route == BrowserDisplay::Route::X11)
        browser->endWhenWindowsGone();
    return browser;
}
