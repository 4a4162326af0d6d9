#include "platform/browser/firefox/FirefoxLaunch.h"

#include "AppInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QByteArray kMarkerName = QByteArrayLiteral(".tavrin-profile");
const QString kHomeFolder = QStringLiteral("firefox-home");

} // namespace

bool firefoxHoldsProfile(const QString& profileDir) {
    const QByteArray path = QFile::encodeName(profileDir + QStringLiteral("/.parentlock"));
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Firefox holds a lock on the whole file while it runs on the profile.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool held = fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

QString defaultFirefoxProfileDir() {
    QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        cache = QDir::homePath() + QStringLiteral("/.cache");
    return cache + u'/' + QString::fromUtf8(AppInfo::HomeFolder) +
           QStringLiteral("/firefox-profile");
}

QString firefoxHomeDir(const BrowserProfile& profile) {
    return profile.folders.value(kHomeFolder);
}

QByteArray firefoxPreferences() {
    return QByteArrayLiteral(
        "// Written by the program at each start of its browser; changes are lost.\n"
        // Addresses handed over from outside load in the window's one tab.
        "user_pref(\"browser.link.open_newwindow.override.external\", 1);\n"
        // A window opened by the program: no first-run, welcome, what's-new,
        // terms, default-browser, import or session-restore pages or prompts.
        "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
        "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
        "user_pref(\"browser.preonboarding.enabled\", false);\n"
        "user_pref(\"termsofuse.bypassNotification\", true);\n"
        "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
        "user_pref(\"startup.homepage_welcome_url\", \"\");\n"
        "user_pref(\"startup.homepage_welcome_url.additional\", \"\");\n"
        "user_pref(\"startup.homepage_override_url\", \"\");\n"
        "user_pref(\"browser.startup.firstrunSkipsHomepage\", true);\n"
        "user_pref(\"browser.startup.upgradeDialog.enabled\", false);\n"
        "user_pref(\"browser.startup.page\", 0);\n"
        "user_pref(\"browser.startup.homepage\", \"about:blank\");\n"
        "user_pref(\"browser.sessionstore.resume_from_crash\", false);\n"
        "user_pref(\"browser.sessionstore.resume_session_once\", false);\n"
        // No "Open previous tabs?" bar above the page: Firefox offers the
        // last session on a start that follows any end (a closed window,
        // SIGTERM, SIGKILL) while this count lies between 0 and 2; it is
        // written back on every start, so the count never gets there.
        "user_pref(\"browser.startup.couldRestoreSession.count\", -1);\n"
        "user_pref(\"browser.tabs.warnOnClose\", false);\n"
        "user_pref(\"browser.warnOnQuit\", false);\n"
        "user_pref(\"browser.disableResetPrompt\", true);\n"
        "user_pref(\"browser.messaging-system.whatsNewPanel.enabled\", false);\n"
        "user_pref(\"browser.uitour.enabled\", false);\n"
        "user_pref(\"browser.translations.automaticallyPopup\", false);\n"
        "user_pref(\"extensions.getAddons.showPane\", false);\n"
        "user_pref(\"extensions.htmlaboutaddons.recommendations.enabled\", false);\n"
        "user_pref(\"browser.newtabpage.activity-stream.feeds.section.topstories\", false);\n"
        "user_pref(\"browser.newtabpage.activity-stream.showSponsoredTopSites\", false);\n"
        // No reports, studies, pings or updates of its own.
        "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
        "user_pref(\"datareporting.policy.dataSubmissionPolicyBypassNotification\", true);\n"
        "user_pref(\"datareporting.healthreport.uploadEnabled\", false);\n"
        "user_pref(\"toolkit.telemetry.enabled\", false);\n"
        "user_pref(\"toolkit.telemetry.unified\", false);\n"
        "user_pref(\"toolkit.telemetry.archive.enabled\", false);\n"
        "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
        "user_pref(\"toolkit.telemetry.shutdownPingSender.enabled\", false);\n"
        "user_pref(\"toolkit.telemetry.firstShutdownPing.enabled\", false);\n"
        "user_pref(\"toolkit.telemetry.newProfilePing.enabled\", false);\n"
        "user_pref(\"toolkit.telemetry.updatePing.enabled\", false);\n"
        "user_pref(\"browser.newtabpage.activity-stream.feeds.telemetry\", false);\n"
        "user_pref(\"browser.newtabpage.activity-stream.telemetry\", false);\n"
        "user_pref(\"app.normandy.enabled\", false);\n"
        "user_pref(\"app.shield.optoutstudies.enabled\", false);\n"
        "user_pref(\"app.update.auto\", false);\n"
        "user_pref(\"app.update.checkInstallTime\", false);\n"
        "user_pref(\"extensions.update.enabled\", false);\n"
        "user_pref(\"browser.search.update\", false);\n"
        "user_pref(\"browser.crashReports.unsubmittedCheck.enabled\", false);\n"
        "user_pref(\"browser.tabs.crashReporting.sendReport\", false);\n"
        "user_pref(\"network.captive-portal-service.enabled\", false);\n"
        "user_pref(\"network.connectivity-service.enabled\", false);\n"
        "user_pref(\"identity.fxaccounts.enabled\", false);\n"
        "user_pref(\"extensions.pocket.enabled\", false);\n"
        // The lean set (see the README's figures): one page at a time needs
        // no spare content process, no preloaded new-tab page and no pages
        // kept for Back; the rotation never goes back.
        "user_pref(\"dom.ipc.processPrelaunch.enabled\", false);\n"
        "user_pref(\"browser.newtab.preload\", false);\n"
        "user_pref(\"browser.newtabpage.enabled\", false);\n"
        "user_pref(\"browser.sessionhistory.max_total_viewers\", 0);\n"
        "user_pref(\"dom.ipc.processCount\", 1);\n"
        // Its built-in extensions run inside the browser process rather than
        // in a process of their own, which held a sixth of the tree.
        "user_pref(\"extensions.webextensions.remote\", false);\n");
}

ProfileLayout firefoxProfileLayout() {
    return {{kHomeFolder},
            {{QByteArrayLiteral("user.js"), firefoxPreferences()},
             {kMarkerName, QByteArrayLiteral("A browser profile of the program's own, used only "
                                             "while it rotates sites.\n")}}};
}

QStringList firefoxEnvironment(const QString& home, const BrowserDisplay& display,
                               const QProcessEnvironment& ours) {
    QStringList environment{
        QStringLiteral("HOME=") + home,
        QStringLiteral("XDG_CONFIG_HOME=") + home + QStringLiteral("/.config"),
        QStringLiteral("XDG_CACHE_HOME=") + home + QStringLiteral("/.cache"),
        QStringLiteral("XDG_DATA_HOME=") + home + QStringLiteral("/.local/share"),
        QStringLiteral("XDG_STATE_HOME=") + home + QStringLiteral("/.local/state"),
        QStringLiteral("MOZ_CRASHREPORTER_DISABLE=1"),
    };
    // Without XAUTHORITY, X clients look for the key in the home folder.
    if (ours.value(QStringLiteral("XAUTHORITY")).isEmpty())
        environment << QStringLiteral("XAUTHORITY=") +
                           ours.value(QStringLiteral("HOME"), QDir::homePath()) +
                           QStringLiteral("/.Xauthority");
    if (display.route == BrowserDisplay::Route::X11)
        environment << QStringLiteral("MOZ_ENABLE_WAYLAND=0") << QStringLiteral("GDK_BACKEND=x11");
    else
        environment << QStringLiteral("MOZ_ENABLE_WAYLAND=1")
                    << QStringLiteral("GDK_BACKEND=wayland");
    return environment;
}

QStringList firefoxArguments(const QString& profileDir, const QString& address) {
    // An address that reads as a switch would be taken for one.
    QString page = address;
    if (page.startsWith(u'-'))
        page.prepend(QStringLiteral("http://"));
    return {QStringLiteral("-profile"), profileDir, page};
}
