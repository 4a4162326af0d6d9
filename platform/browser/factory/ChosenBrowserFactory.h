#pragma once

#include "common/BrowserPort.h"
#include "common/DesktopSession.h"
#include "platform/browser/choice/BrowserChoice.h"

#include <QProcessEnvironment>
#include <QSet>
#include <functional>
#include <optional>

// The external browser the system offers, looked for afresh at each
// creation (a browser installed meanwhile is found): the candidates of
// browserCandidates in their order, started as Chromium or as Firefox, the
// first that can be made. One that cannot (Firefox with no usable session
// bus) is said once on standard error, and the next is tried. The window
// goes where `session` allows (see chooseBrowserDisplay; without a session,
// as the environment says at each start).
class ChosenBrowserFactory : public BrowserFactory {
public:
    // `lookAround` says what is installed; the default reads the system.
    // `make` starts one candidate; the default starts the real browser.
    using Maker = std::function<std::unique_ptr<Browser>(const BrowserChoice&)>;
    explicit ChosenBrowserFactory(std::optional<DesktopSession> session = std::nullopt,
                                  std::function<InstalledBrowsers()> lookAround = {},
                                  Maker make = {});

    std::unique_ptr<Browser> create() override;
    bool canCreate() override;
    QString browserName() override;

private:
    std::unique_ptr<Browser> start(const BrowserChoice& choice);

    std::optional<DesktopSession> session_;
    std::function<InstalledBrowsers()> lookAround_;
    Maker make_;
    QString made_;           // the program of the browser last made
    QSet<QString> failures_; // programs that could not be made, said once each
};
