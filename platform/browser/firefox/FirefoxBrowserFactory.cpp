#include "platform/browser/firefox/FirefoxBrowserFactory.h"

#include "platform/browser/firefox/FirefoxLaunch.h"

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
    // Where another running copy of the program has its Firefox on our
    // profile, or a Firefox that is not ours runs there, ours runs on a
    // throw-away profile beside it: a second Firefox on the same profile
    // would hand every address to the first.
    BrowserProfile chosen = chooseBrowserProfile(
        options_.profileDir.isEmpty() ? defaultFirefoxProfileDir() : options_.profileDir,
        firefoxProfileLayout(), firefoxHoldsProfile);
    if (chosen.path.isEmpty())
        return nullptr;
    const BrowserDisplay display = options_.display.value_or(chooseBrowserDisplay(ours));
    auto browser = std::make_unique<FirefoxBrowser>(FirefoxBrowser::Launch{
        program, chosen.path, firefoxEnvironment(firefoxHomeDir(chosen), display, ours), display});
    browser->holdUntilEnded(std::make_shared<BrowserProfile>(std::move(chosen)));
    return browser;
}
