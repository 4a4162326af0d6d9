#include "platform/browser/chromium/ChromiumLaunch.h"

#include "AppInfo.h"
#include "platform/browser/choice/BrowserChoice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

QString findChromiumBinary() {
    return firstInstalledBrowser(BrowserKind::Chromium).program;
}

QString defaultBrowserProfileDir() {
    QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        cache = QDir::homePath() + QStringLiteral("/.cache");
    return cache + u'/' + QString::fromUtf8(AppInfo::HomeFolder) +
           QStringLiteral("/browser-profile");
}

namespace {
const QString kConfigFolder = QStringLiteral("browser-config");
const QString kShaderFolder = QStringLiteral("browser-shaders");
} // namespace

ProfileLayout chromiumProfileLayout() {
    return {{kConfigFolder, kShaderFolder}, {}};
}

QStringList browserEnvironment(const BrowserProfile& profile) {
    return {QStringLiteral("CHROME_CONFIG_HOME=") + profile.folders.value(kConfigFolder),
            QStringLiteral("MESA_SHADER_CACHE_DIR=") + profile.folders.value(kShaderFolder)};
}

namespace {

// Whether process `pid` runs: it exists and has not ended. A browser whose
// parent was killed has ended but, until whoever inherited it reaps it,
// still answers a signal test.
bool processRuns(pid_t pid) {
    if (kill(pid, 0) != 0 && errno != EPERM)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true; // no word from /proc: it exists
    const QByteArray fields = stat.readAll();
    // The state follows the name, which may hold anything up to its last ')'.
    const qsizetype end = fields.lastIndexOf(')');
    return end < 0 || fields.size() < end + 3 || (fields[end + 2] != 'Z' && fields[end + 2] != 'X');
}

} // namespace

bool profileInUse(const QString& dir) {
    // The browser marks its profile with a link named SingletonLock whose
    // target is "<host>-<pid>"; a link left behind by a crash points to a
    // process that no longer exists.
    const QString target = QFile::symLinkTarget(dir + QStringLiteral("/SingletonLock"));
    if (target.isEmpty())
        return false;
    const QString name = QFileInfo(target).fileName();
    const qsizetype dash = name.lastIndexOf(u'-');
    bool ok = false;
    const long pid = dash >= 0 ? name.mid(dash + 1).toLong(&ok) : 0;
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    if (!ok || pid <= 0 || name.left(dash) != QString::fromLocal8Bit(host))
        return true; // held from elsewhere, or unreadable: leave it alone
    return processRuns(static_cast<pid_t>(pid));
}

QStringList chromiumArguments(const QString& profileDir, bool runningAsRoot) {
    QStringList arguments{
        QStringLiteral("--remote-debugging-pipe"),
        QStringLiteral("--user-data-dir=") + profileDir,
        QStringLiteral("--no-first-run"),
        QStringLiteral("--no-default-browser-check"),
        QStringLiteral("--disable-background-networking"),
        QStringLiteral("--disable-component-update"),
        QStringLiteral("--disable-sync"),
        // No keyring unlock prompt, and no "restore pages?" bubble after the
        // browser was ended at our exit.
        QStringLiteral("--password-store=basic"),
        QStringLiteral("--hide-crash-restore-bubble"),
        // The lean set: about 0.7 of a plain start's memory with one page,
        // and pages drawn the same wherever the browser would draw in
        // software anyway. Given up: WebGL and drawing on the graphics card
        // (canvas, video and scrolling cost more processor time on heavy
        // pages), instant back and forward (the rotation never goes back;
        // kept pages would hold a process each), the web-page form of the
        // address bar's suggestions (the built-in one is used), and a spare
        // process kept ready for the next site. The network service runs
        // inside the browser process: a crash there ends the browser, which
        // the rotation meets like a closed window.
        QStringLiteral("--disable-gpu"),
        QStringLiteral("--in-process-gpu"),
        QStringLiteral("--enable-features=NetworkServiceInProcess2"),
        QStringLiteral("--disable-features=BackForwardCache,SpareRendererForSitePerProcess,"
                       "WebUIOmniboxPopup,WebUIOmniboxAimPopup"),
    };
    if (runningAsRoot)
        arguments << QStringLiteral("--no-sandbox");
    arguments << QStringLiteral("about:blank");
    return arguments;
}

QStringList browserDisplayArguments(const BrowserDisplay& display) {
    // Said outright: left to itself, what the browser picks depends on how
    // it was built and on what else the session offers.
    if (display.route == BrowserDisplay::Route::X11)
        return {QStringLiteral("--ozone-platform=x11")};
    return {QStringLiteral("--ozone-platform=wayland")};
}
