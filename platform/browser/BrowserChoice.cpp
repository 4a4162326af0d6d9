/*
 * Finds a Chromium or Firefox kind of browser to run, in two stages. readInstalledBrowsers()
 * gathers the facts: the search path, a test for runnable programs and the command of the default
 * browser. chooseBrowser() then decides from that record, checking programs only through canRun,
 * and prefers the default browser, then Chromium kinds, then Firefox. The helpers in between parse
 * desktop entries and mimeapps.list texts that were already read into memory.
 */
#include "platform/browser/BrowserChoice.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <optional>

namespace {

// Debian's Chromium: its /usr/bin/chromium is a wrapper script that only
// costs time.
const QString kDebianChromium = QStringLiteral("/usr/lib/chromium/chromium");

// The usual names on the path, then the usual install folders, in the order
// they are tried when the default browser is not one of ours.
const char* const kChromiumNames[] = {
    "chromium",       "chromium-browser",      "google-chrome-stable", "google-chrome",
    "brave-browser",  "brave-browser-stable",  "vivaldi-stable",       "vivaldi",
    "microsoft-edge", "microsoft-edge-stable",
};
const char* const kChromiumFolders[] = {
    "/opt/google/chrome/google-chrome",
    "/opt/brave.com/brave/brave-browser",
    "/opt/vivaldi/vivaldi",
    "/opt/microsoft/msedge/microsoft-edge",
};
const char* const kFirefoxNames[] = {"firefox", "firefox-esr"};
const char* const kFirefoxFolders[] = {"/usr/lib/firefox-esr/firefox-esr",
                                       "/usr/lib/firefox/firefox", "/opt/firefox/firefox"};

// `name` found in `dirs`, or a path taken as it is; "" when it cannot run.
QString resolve(const QString& name, const InstalledBrowsers& installed) {
    // A slash marks a path, which is used as given or refused, but not looked up in `dirs`.
    if (name.contains(u'/'))
        return installed.canRun(name) ? name : QString();
    for (const QString& dir : installed.pathDirs) {
        const QString candidate = QDir(dir).filePath(name);
        if (installed.canRun(candidate))
            return candidate;
    }
    return QString();
}

// Debian's wrapper of Chromium is replaced by the binary it starts.
QString skipDebianWrapper(const QString& program, const InstalledBrowsers& installed) {
    // Both the name and the folder must match, so /usr/local/bin/chromium is left alone. If the
    // real binary cannot run, the wrapper stays in use.
    if (QFileInfo(program).fileName() == QLatin1String("chromium") &&
        program.startsWith(QLatin1String("/usr/bin/")) && installed.canRun(kDebianChromium))
        return kDebianChromium;
    return program;
}

// The first of `names` on the path, else of `folders`.
QString firstInstalled(const auto& names, const auto& folders, const InstalledBrowsers& installed) {
    // Every name is tried on the whole path before any install folder, so vivaldi on the path wins
    // over /opt/google/chrome/google-chrome.
    for (const char* name : names) {
        const QString found = resolve(QString::fromLatin1(name), installed);
        if (!found.isEmpty())
            return found;
    }
    for (const char* folder : folders)
        if (installed.canRun(QString::fromLatin1(folder)))
            return QString::fromLatin1(folder);
    return QString();
}

// Splits an Exec= value into words, undoing the quoting the desktop entry
// format allows (double quotes, backslash escapes inside them).
QStringList execWords(const QString& exec) {
    QStringList words;
    QString word;
    // Kept apart from the text of `word`, so that a quoted empty string still counts as a word.
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            // The character after the backslash is taken literally, so an escaped quote does not
            // end the quoted part. Outside quotes a backslash is an ordinary character.
            if (c == u'\\' && i + 1 < exec.size())
                word += exec.at(++i);
            else if (c == u'"')
                quoted = false;
            else
                word += c;
        } else if (c == u'"') {
            // Quotes may open in the middle of a word and do not split it: "/opt/my app"/run
            // becomes the single word /opt/my app/run.
            quoted = inWord = true;
        } else if (c.isSpace()) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // The last word has no space after it to end it. An unclosed quote also ends here, keeping the
    // text read so far.
    if (inWord)
        words << word;
    return words;
}

// The value of `key` in group `group` of an ini-style text, or nothing.
std::optional<QString> iniValue(const QByteArray& text, const QByteArray& group,
                                const QByteArray& key) {
    bool inGroup = false;
    for (const QByteArray& rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            // The header must match as a whole, so "[Desktop Action new-window]" ends the "Desktop
            // Entry" group and its own Exec= is not mistaken for the main one.
            inGroup = line == '[' + group + ']';
            continue;
        }
        if (!inGroup || line.startsWith('#'))
            continue;
        const qsizetype equals = line.indexOf('=');
        // Only the first equals sign splits the line, so "Exec=env A=1 firefox" keeps "env A=1
        // firefox" as its value. The first matching line in the group wins.
        if (equals > 0 && line.left(equals).trimmed() == key)
            return QString::fromUtf8(line.mid(equals + 1).trimmed());
    }
    return std::nullopt;
}

} // namespace

BrowserKind browserKindOf(const QString& program) {
    // Only the file name is judged, and the patterns are anchored at both ends:
    // /opt/google/chrome/google-chrome is Chromium, while "chromedriver" matches nothing.
    const QString name = QFileInfo(program).fileName();
    static const QRegularExpression chromium(QStringLiteral(
        "^(chromium|chromium-browser|chrome|google-chrome(-stable|-beta|-unstable)?|"
        "brave|brave-browser(-stable|-beta|-nightly)?|vivaldi|vivaldi-(stable|snapshot)|"
        "vivaldi-bin|microsoft-edge(-stable|-beta|-dev)?|msedge)$"));
    static const QRegularExpression firefox(QStringLiteral("^(firefox|firefox-esr|firefox-bin)$"));
    if (chromium.match(name).hasMatch())
        return BrowserKind::Chromium;
    if (firefox.match(name).hasMatch())
        return BrowserKind::Firefox;
    return BrowserKind::None;
}

QString execProgram(const QString& exec) {
    const QStringList words = execWords(exec);
    qsizetype i = 0;
    // Steps over env with its options and assignments: for "env A=1 firefox %u" the index goes
    // from 0 to 2 and the result is "firefox". An empty command gives an empty string.
    if (i < words.size() && QFileInfo(words.at(i)).fileName() == QLatin1String("env")) {
        ++i;
        while (i < words.size() && (words.at(i).contains(u'=') || words.at(i).startsWith(u'-')))
            ++i;
    }
    return i < words.size() ? words.at(i) : QString();
}

QStringList defaultBrowserEntries(const QList<QByteArray>& mimeappsFiles) {
    QStringList entries;
    // All files are searched for https before any is searched for http, so an https default in the
    // last file still comes ahead of an http default in the first.
    for (const char* key : {"x-scheme-handler/https", "x-scheme-handler/http"}) {
        for (const QByteArray& file : mimeappsFiles) {
            const std::optional<QString> value = iniValue(file, "Default Applications", key);
            if (!value)
                continue;
            // One value may list several entries: "a.desktop;b.desktop;" gives two, as the empty
            // tail is dropped. A repeated id keeps its earliest place.
            for (const QString& id : value->split(u';', Qt::SkipEmptyParts))
                if (!entries.contains(id.trimmed()))
                    entries << id.trimmed();
        }
    }
    return entries;
}

QString desktopEntryExec(const QByteArray& desktopFile) {
    // An empty result is no browser to chooseBrowser(), which then goes on to its own search.
    return iniValue(desktopFile, "Desktop Entry", "Exec").value_or(QString());
}

BrowserChoice chooseBrowser(const InstalledBrowsers& installed) {
    const QString byDefault = execProgram(installed.defaultExec);
    const BrowserKind defaultKind = browserKindOf(byDefault);
    // A default of another kind, or one that cannot run, falls through to the search below.
    if (defaultKind != BrowserKind::None) {
        const QString program = resolve(byDefault, installed);
        if (!program.isEmpty())
            return {defaultKind, skipDebianWrapper(program, installed)};
    }
    // Comes before the search by name, so this binary is chosen even when google-chrome is on the
    // path.
    if (installed.canRun(kDebianChromium))
        return {BrowserKind::Chromium, kDebianChromium};
    const QString chromium = firstInstalled(kChromiumNames, kChromiumFolders, installed);
    if (!chromium.isEmpty())
        return {BrowserKind::Chromium, skipDebianWrapper(chromium, installed)};
    const QString firefox = firstInstalled(kFirefoxNames, kFirefoxFolders, installed);
    if (!firefox.isEmpty())
        return {BrowserKind::Firefox, firefox};
    return {};
}

namespace {

// The folders of an XDG search path variable, else its default.
QStringList xdgDirs(const QProcessEnvironment& environment, const char* name,
                    const char* fallback) {
    QStringList dirs = environment.value(QString::fromLatin1(name)).split(u':', Qt::SkipEmptyParts);
    // A variable holding nothing but colons leaves no folders after the split and counts as unset.
    return dirs.isEmpty() ? QString::fromLatin1(fallback).split(u':') : dirs;
}

QString xdgHome(const QProcessEnvironment& environment, const char* name, const char* below) {
    const QString set = environment.value(QString::fromLatin1(name));
    if (!set.isEmpty())
        return set;
    // The HOME of the given environment takes precedence over the home folder Qt finds for the
    // running process.
    return environment.value(QStringLiteral("HOME"), QDir::homePath()) + u'/' +
           QString::fromLatin1(below);
}

QByteArray readSmallFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // Reads at most 1 << 20 = 1048576 bytes, which bounds the memory an oversized file can take. A
    // file that cannot be opened gives the same empty text as an empty one, so callers need no
    // separate check.
    return file.read(1 << 20);
}

// A snap's browser lives in a sandbox that cannot reach our private profile
// in a hidden folder; Ubuntu puts a script on the path that starts it.
bool isSnap(const QString& path) {
    // Checks the path as given and then the target its links lead to, since either may lie under
    // /snap/.
    if (path.startsWith(QLatin1String("/snap/")) ||
        QFileInfo(path).canonicalFilePath().startsWith(QLatin1String("/snap/")))
        return true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4096);
    // The script marker is required too, so a binary that merely contains the text "/snap/" is not
    // ruled out.
    return head.startsWith("#!") && head.contains("/snap/");
}

} // namespace

InstalledBrowsers readInstalledBrowsers(const QProcessEnvironment& environment) {
    InstalledBrowsers installed;
    installed.pathDirs = environment.value(QStringLiteral("PATH")).split(u':', Qt::SkipEmptyParts);
    installed.canRun = [](const QString& path) {
        const QFileInfo info(path);
        // isSnap() comes last because it may open and read the file; the cheaper tests spare it
        // for anything that is not an executable file.
        return info.isFile() && info.isExecutable() && !isSnap(path);
    };

    // The mimeapps.list files in the order they take precedence, each
    // folder's desktop-specific ones first.
    QStringList desktops;
    // "ubuntu:GNOME" gives ubuntu-mimeapps.list and gnome-mimeapps.list, with the plain
    // mimeapps.list added after them.
    for (const QString& desktop :
         environment.value(QStringLiteral("XDG_CURRENT_DESKTOP")).split(u':', Qt::SkipEmptyParts))
        desktops << desktop.toLower() + QStringLiteral("-mimeapps.list");
    desktops << QStringLiteral("mimeapps.list");
    const QString dataHome = xdgHome(environment, "XDG_DATA_HOME", ".local/share");
    const QStringList dataDirs =
        xdgDirs(environment, "XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    // The order is the precedence: the user's configuration, the system's configuration, the
    // user's data, the system's data. defaultBrowserEntries() keeps it.
    QStringList folders{xdgHome(environment, "XDG_CONFIG_HOME", ".config")};
    folders << xdgDirs(environment, "XDG_CONFIG_DIRS", "/etc/xdg");
    folders << dataHome + QStringLiteral("/applications");
    for (const QString& dir : dataDirs)
        folders << dir + QStringLiteral("/applications");
    QList<QByteArray> lists;
    for (const QString& folder : folders)
        for (const QString& name : desktops)
            lists << readSmallFile(folder + u'/' + name);

    // The user's own folder comes first, so an entry there hides a system one with the same id.
    QStringList applications{dataHome + QStringLiteral("/applications")};
    for (const QString& dir : dataDirs)
        applications << dir + QStringLiteral("/applications");
    for (const QString& id : defaultBrowserEntries(lists)) {
        // "vendor-name.desktop" may also live as vendor/name.desktop.
        QStringList names{id};
        // Only the first dash is replaced: "a-b-c.desktop" is also looked for as "a/b-c.desktop".
        if (id.contains(u'-'))
            names << QString(id).replace(id.indexOf(u'-'), 1, u'/');
        for (const QString& folder : applications)
            for (const QString& name : names)
                if (QFileInfo::exists(folder + u'/' + name)) {
                    // The first entry file that exists settles the default, even if its command
                    // turns out to be no browser of ours.
                    installed.defaultExec = desktopEntryExec(readSmallFile(folder + u'/' + name));
                    return installed;
                }
    }
    // Debian's own notion of the system's browser, when no desktop set one.
    const QString debianDefault =
        QFileInfo(QStringLiteral("/usr/bin/x-www-browser")).canonicalFilePath();
    // The links are followed to the real program because browserKindOf() goes by file name and
    // would not recognise "x-www-browser". The path is empty when the link is missing or broken.
    if (!debianDefault.isEmpty())
        installed.defaultExec = debianDefault;
    return installed;
}
