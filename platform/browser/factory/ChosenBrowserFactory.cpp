#include "platform/browser/factory/ChosenBrowserFactory.h"

#include "platform/browser/chromium/ChromiumBrowserFactory.h"
#include "platform/browser/firefox/FirefoxBrowserFactory.h"

#include <QtGlobal>

ChosenBrowserFactory::ChosenBrowserFactory(std::optional<DesktopSession> session,
                                           std::function<InstalledBrowsers()> lookAround,
                                           Maker make)
    : session_(std::move(session)), lookAround_(std::move(lookAround)), make_(std::move(make)) {
    if (!lookAround_)
        lookAround_ = [] {
            return readInstalledBrowsers(QProcessEnvironment::systemEnvironment());
        };
    if (!make_)
        make_ = [this](const BrowserChoice& choice) { return start(choice); };
}

bool ChosenBrowserFactory::canCreate() {
    return chooseBrowser(lookAround_()).kind != BrowserKind::None;
}

QString ChosenBrowserFactory::browserName() {
    if (!made_.isEmpty())
        return browserTitle(made_);
    // The first that has not failed already is the one the next creation makes.
    const QList<BrowserChoice> candidates = browserCandidates(lookAround_());
    for (const BrowserChoice& candidate : candidates)
        if (!failures_.contains(candidate.program))
            return browserTitle(candidate.program);
    return QString();
}

std::unique_ptr<Browser> ChosenBrowserFactory::create() {
    for (const BrowserChoice& candidate : browserCandidates(lookAround_())) {
        if (std::unique_ptr<Browser> browser = make_(candidate)) {
            made_ = candidate.program;
            return browser;
        }
        if (!failures_.contains(candidate.program)) {
            failures_.insert(candidate.program);
            qWarning("%s could not be started for the sites; trying the next browser.",
                     qPrintable(candidate.program));
        }
    }
    return nullptr;
}

std::unique_ptr<Browser> ChosenBrowserFactory::start(const BrowserChoice& choice) {
    std::optional<BrowserDisplay> display;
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
