#pragma once

#include "common/BrowserPort.h"
#include "common/DesktopSession.h"
#include "platform/browser/BrowserChoice.h"

#include <QProcessEnvironment>
#include <functional>
#include <optional>

// The external browser the system offers, looked for afresh at each
// creation (a browser installed meanwhile is found): the user's default if
// we can drive it, else the first installed (see chooseBrowser), started as
// Chromium or as Firefox, its window placed as `session` allows (see
// chooseBrowserDisplay; without a session, as the environment says at each
// start).
class ChosenBrowserFactory : public BrowserFactory {
public:
    // `lookAround` says what is installed; the default reads the system.
    explicit ChosenBrowserFactory(std::optional<DesktopSession> session = std::nullopt,
                                  std::function<InstalledBrowsers()> lookAround = {});

    std::unique_ptr<Browser> create() override;
    bool canCreate() override;

private:
    std::optional<DesktopSession> session_;
    std::function<InstalledBrowsers()> lookAround_;
};
