#pragma once

#include "common/BrowserPort.h"
#include "platform/browser/BrowserChoice.h"

#include <QProcessEnvironment>
#include <functional>

// The external browser the system offers, looked for afresh at each
// creation (a browser installed meanwhile is found): the user's default if
// we can drive it, else the first installed (see chooseBrowser), started as
// Chromium or as Firefox.
class ChosenBrowserFactory : public BrowserFactory {
public:
    // `lookAround` says what is installed; the default reads the system.
    explicit ChosenBrowserFactory(std::function<InstalledBrowsers()> lookAround = {});

    std::unique_ptr<Browser> create() override;
    bool canCreate() override;

private:
    std::function<InstalledBrowsers()> lookAround_;
};
