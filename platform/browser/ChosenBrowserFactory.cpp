/*
 * Turns a look at the installed browsers into a Browser: chooseBrowser() picks the family and
 * program, and create() passes them, with any display choice, to that family's own factory.
 */
#include "platform/browser/ChosenBrowserFactory.h"

#include "platform/chromium/ChromiumBrowserFactory.h"
#include "platform/firefox/FirefoxBrowserFactory.h"

ChosenBrowserFactory::ChosenBrowserFactory(std::optional<DesktopSession> session,
                                           std::function<InstalledBrowsers()> lookAround)
    : session_(std::move(session)), lookAround_(std::move(lookAround)) {
    // Calling an empty std::function throws, so a missing one is replaced here and later calls
    // need no check.
    if (!lookAround_)
        lookAround_ = [] {
            return readInstalledBrowsers(QProcessEnvironment::systemEnvironment());
        };
}

bool ChosenBrowserFactory::canCreate() {
    return chooseBrowser(lookAround_()).kind != BrowserKind::None;
}

std::unique_ptr<Browser> ChosenBrowserFactory::create() {
    // Looks again instead of relying on canCreate(), so an earlier true there does not rule out a
    // null result here.
    const BrowserChoice choice = chooseBrowser(lookAround_());
    std::optional<BrowserDisplay> display;
    // Without a session the optional stays empty and goes into the options that way.
    if (session_)
        display = chooseBrowserDisplay(*session_);
    switch (choice.kind) {
    case BrowserKind::Chromium: {
        ChromiumBrowserFactory::Options options;
        options.program = choice.program;
        options.display = display;
        return ChromiumBrowserFactory(options).create();
    }
    case BrowserKind::Firefox: {
        FirefoxBrowserFactory::Options options;
        options.program = choice.program;
        options.display = display;
        return FirefoxBrowserFactory(options).create();
    }
    case BrowserKind::None:
        break;
    }
    return nullptr;
}
