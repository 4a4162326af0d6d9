#pragma once

#include "common/BrowserPort.h"
#include "platform/browser/firefox/FirefoxBrowser.h"
#include "platform/browser/windows/BrowserDisplay.h"

#include <QString>
#include <memory>
#include <optional>

// Makes the external browser as Firefox on our private profile. create()
// returns at once; Firefox itself starts with the first address. Where
// another running copy of the program holds our profile, or a Firefox that
// is not ours runs on it, or a name of it is not ours (a link), ours runs on
// a throw-away profile beside it. It returns nullptr when there is no
// session bus (Firefox hands addresses over through it) or when no profile
// can be made.
class FirefoxBrowserFactory : public BrowserFactory {
public:
    struct Options {
        QString program = QStringLiteral("firefox-esr"); // a path, or a name on PATH
        QString profileDir;                              // "" = our private profile in the cache
        // Where the window goes; nothing = as the session's environment says.
        std::optional<BrowserDisplay> display = std::nullopt;
    };

    explicit FirefoxBrowserFactory(Options options) : options_(std::move(options)) {}

    std::unique_ptr<Browser> create() override { return createFirefox(); }
    std::unique_ptr<FirefoxBrowser> createFirefox();

private:
    Options options_;
};
