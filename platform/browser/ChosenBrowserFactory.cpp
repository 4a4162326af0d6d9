#include "platform/browser/ChosenBrowserFactory.h"

#include "platform/chromium/ChromiumBrowserFactory.h"
#include "platform/firefox/FirefoxBrowserFactory.h"

ChosenBrowserFactory::ChosenBrowserFactory(std::function<InstalledBrowsers()> lookAround)
    : lookAround_(std::move(lookAround)) {
    if (!lookAround_)
        lookAround_ = [] {
            return readInstalledBrowsers(QProcessEnvironment::systemEnvironment());
        };
}

bool ChosenBrowserFactory::canCreate() {
    return chooseBrowser(lookAround_()).kind != BrowserKind::None;
}

std::unique_ptr<Browser> ChosenBrowserFactory::create() {
    const BrowserChoice choice = chooseBrowser(lookAround_());
    switch (choice.kind) {
    case BrowserKind::Chromium: {
        ChromiumBrowserFactory::Options options;
        options.program = choice.program;
        return ChromiumBrowserFactory(options).create();
    }
    case BrowserKind::Firefox: {
        FirefoxBrowserFactory::Options options;
        options.program = choice.program;
        return FirefoxBrowserFactory(options).create();
    }
    case BrowserKind::None:
        break;
    }
    return nullptr;
}
