#include "platform/chromium/ChromiumBrowserFactory.h"

#include "platform/chromium/ChromiumLaunch.h"

#include <QTemporaryDir>
#include <unistd.h>

std::unique_ptr<ChromiumBrowser> ChromiumBrowserFactory::createChromium() {
    const QString program = options_.program.isEmpty() ? findChromiumBinary() : options_.program;
    if (program.isEmpty())
        return nullptr;

    QString profile =
        options_.profileDir.isEmpty() ? defaultBrowserProfileDir() : options_.profileDir;
    if (!prepareProfileDir(profile))
        return nullptr;
    // Another copy of the program may have its browser on our profile; ours
    // then gets a throw-away profile beside it, removed when it ends.
    std::unique_ptr<QTemporaryDir> scratch;
    if (profileInUse(profile)) {
        scratch = std::make_unique<QTemporaryDir>(profile + QStringLiteral("-XXXXXX"));
        if (!scratch->isValid() || !prepareProfileDir(scratch->path()))
            return nullptr;
        profile = scratch->path();
    }

    QStringList arguments = chromiumArguments(profile, geteuid() == 0);
    const QString firstPage = arguments.takeLast();
    arguments << options_.extraArguments << firstPage;

    auto process = std::make_unique<ChromiumProcess>();
    if (!process->start(program, arguments))
        return nullptr;
    auto browser = std::make_unique<ChromiumBrowser>(std::move(process));
    browser->keepScratchProfile(std::move(scratch));
    return browser;
}
