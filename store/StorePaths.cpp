/*
 * Maps a root's handle value to the path of its store file, reading the environment afresh on each
 * call, so a changed variable takes effect at the next one. storeLocation() picks the file;
 * keyLocation() puts the key path check in front of it, and writableKeyFile() narrows that to
 * roots that may be written. No folder is made here, and only the machine's file is looked for on
 * disk.
 */
#include "store/StorePaths.h"

#include "AppInfo.h"
#include "store/CWinReestr.h"
#include "store/RegDocument.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Carries both slashes, so a folder without a trailing slash and a bare file name join directly.
const QString kAppFolder = u'/' + QString::fromUtf8(AppInfo::HomeFolder) + u'/';

// Relative entries are ignored, as the XDG base directory rules say. With
// neither that nor a home folder there is no place for the user's files
// (""), rather than one below the file system's root.
QString userConfigHome() {
    const QString env = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!env.isEmpty() && QDir::isAbsolutePath(env))
        return env;
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        return QString();
    return home + QStringLiteral("/.config");
}

// With no folder the root still gets a location, with an empty path and not writable; nullopt is
// left to mean an unknown root.
std::optional<StoreLocation> userFile(const QString& name) {
    const QString folder = userConfigHome();
    if (folder.isEmpty())
        return StoreLocation{QString(), false};
    return StoreLocation{folder + kAppFolder + name, true};
}

QString userCacheHome() {
    const QString env = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!env.isEmpty() && QDir::isAbsolutePath(env))
        return env;
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        return QString();
    return home + QStringLiteral("/.cache");
}

QString machineFile() {
    QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/etc/xdg");
    // Empty and relative entries are passed over: "etc::/opt" leaves only /opt to try.
    for (const QString& dir : dirs.split(u':', Qt::SkipEmptyParts)) {
        if (!QDir::isAbsolutePath(dir))
            continue;
        const QString candidate = dir + kAppFolder + QStringLiteral("machine.reg");
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return QString();
}

} // namespace

std::optional<StoreLocation> storeLocation(std::int32_t root) {
    switch (root) {
    case CWinReestr::HKEY_CURRENT_USER:
        return userFile(QStringLiteral("user.reg"));
    case CWinReestr::HKEY_CURRENT_CONFIG:
        return userFile(QStringLiteral("config.reg"));
    case CWinReestr::HKEY_LOCAL_MACHINE:
        return StoreLocation{machineFile(), false};
    default:
        return std::nullopt;
    }
}

std::optional<StoreLocation> keyLocation(std::int32_t KeyRoot, const QString& KeyName) {
    if (!isValidKeyPath(KeyName))
        return std::nullopt;
    return storeLocation(KeyRoot);
}

std::optional<QString> writableKeyFile(std::int32_t KeyRoot, const QString& KeyName) {
    const auto location = keyLocation(KeyRoot, KeyName);
    // A user root without a home folder stops here too, so no caller is handed an empty path to
    // write to.
    if (!location || !location->writable)
        return std::nullopt;
    return location->filePath;
}

QStringList keptAsidePlaces(const QString& storeFile) {
    QStringList places = {storeFile};
    const QString name = QFileInfo(storeFile).fileName();
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    for (const QString& home : {userCacheHome(), runtime}) {
        if (home.isEmpty() || !QDir::isAbsolutePath(home))
            continue;
        const QString place = home + kAppFolder + name;
        // Two variables may name one folder: with XDG_CACHE_HOME equal to XDG_RUNTIME_DIR both
        // give the same path, which is listed once.
        if (!places.contains(place))
            places.append(place);
    }
    return places;
}
