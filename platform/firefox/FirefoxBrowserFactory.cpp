#include "platform/firefox/FirefoxBrowserFactory.h"

#include "platform/firefox/FirefoxLaunch.h"
#include "platform/profile/ScratchProfile.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace {

// Firefox hands addresses to its running self over the session bus; without
// one a second Firefox would not find the first and would stop at a
// "Firefox is already running" message instead.
// "disabled:" is what the start-up check leaves for a bus that does not
// answer: no bus at all.
bool haveSessionBus(const QProcessEnvironment& environment) {
    const QString address = environment.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    if (address.startsWith(QLatin1String("disabled:")))
        return false;
    if (!address.isEmpty())
        return true;
    const QString runtime = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

} // namespace

std::unique_ptr<FirefoxBrowser> FirefoxBrowserFactory::createFirefox() {
    const QProcessEnvironment ours = QProcessEnvironment::systemEnvironment();
    // Started without a search of the path, so a bare name is looked up here.
    const QString program = options_.program.contains(u'/')
                                ? options_.program
                                : QStandardPaths::findExecutable(options_.program);
    if (program.isEmpty() || !haveSessionBus(ours))
        return nullptr;
    const QString profile =
        options_.profileDir.isEmpty() ? defaultFirefoxProfileDir() : options_.profileDir;
    if (!prepareFirefoxProfile(profile))
        return nullptr;
    // Throw-away profiles of copies of the program that were killed; one
    // that a Firefox still holds is left to that Firefox.
    ScratchProfile::removeLeftovers(profile, firefoxHoldsProfile);
    // A copy of the program that was killed may have left its Firefox on
    // the profile: it is ended. Where another running copy has its Firefox
    // there, ours runs on a throw-away profile beside it, since a second
    // Firefox on the same profile would hand every address to that one.
    std::unique_ptr<ScratchProfile> scratch;
    QString runOn = profile;
    if (!clearLeftoverFirefox(profile)) {
        scratch = std::make_unique<ScratchProfile>(profile);
        if (!scratch->isValid() || !prepareFirefoxProfile(scratch->path()))
            return nullptr;
        runOn = scratch->path();
    }
    const BrowserDisplay display = options_.display.value_or(chooseBrowserDisplay(ours));
    auto browser = std::make_unique<FirefoxBrowser>(
        FirefoxBrowser::Launch{program, runOn, firefoxEnvironment(runOn, display, ours), display});
    browser->keepScratchProfile(std::move(scratch));
    return browser;
}
