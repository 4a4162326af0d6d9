#pragma once

#include "common/BrowserPort.h"
#include "platform/browser/chromium/ChromiumBrowser.h"
#include "platform/browser/windows/BrowserDisplay.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// Starts the external browser for the site rotation. create() returns at
// once: the browser finishes starting in the background while the event loop
// runs. It returns nullptr when no browser is installed or it cannot be
// started.
class ChromiumBrowserFactory : public BrowserFactory {
public:
    struct Options {
        QString program;            // "" = the installed browser
        QString profileDir;         // "" = our private profile in the cache
        QStringList extraArguments; // put before the first page
        // Where the window goes; nothing = as the session's environment
        // says at each start (see chooseBrowserDisplay).
        std::optional<BrowserDisplay> display = std::nullopt;
    };

    ChromiumBrowserFactory() = default;
    explicit ChromiumBrowserFactory(Options options) : options_(std::move(options)) {}

    std::unique_ptr<Browser> create() override { return createChromium(); }
    std::unique_ptr<ChromiumBrowser> createChromium();

private:
    Options options_;
};
