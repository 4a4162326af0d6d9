#include "platform/browser/choice/BrowserChoice.h"

#include "platform/browser/choice/DesktopEntry.h"
#include "store/RegularFile.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <iterator>
#include <optional>

namespace {

// Debian's Chromium: its /usr/bin/chromium is a wrapper script that only
// costs time.
const QString kDebianChromium = QStringLiteral("/usr/lib/chromium/chromium");

// A mimeapps.list or a desktop entry is a few kilobytes; a larger file is
// not one, and is not read.
constexpr qint64 kMaxListBytes = 1 << 20;
// Enough of a program's start to tell a snap's wrapper script.
constexpr qint64 kScriptHeadBytes = 4096;

// `name` found in `dirs`, or a path taken as it is; "" when it cannot run.
QString resolve(const QString& name, const InstalledBrowsers& installed) {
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
    if (QFileInfo(program).fileName() == QLatin1String("chromium") &&
        program.startsWith(QLatin1String("/usr/bin/")) && installed.canRun(kDebianChromium))
        return kDebianChromium;
    return program;
}

// The value of `key` in group `group` of an ini-style text, or nothing.
std::optional<QString> iniValue(const QByteArray& text, const QByteArray& group,
                                const QByteArray& key) {
    bool inGroup = false;
    for (const QByteArray& rawLine : text.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            inGroup = line == '[' + group + ']';
            continue;
        }
        if (!inGroup || line.startsWith('#'))
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals > 0 && line.left(equals).trimmed() == key)
            return QString::fromUtf8(line.mid(equals + 1).trimmed());
    }
    return std::nullopt;
}

} // namespace

const QList<KnownBrowser>& knownBrowsers() {
    using K = BrowserKind;
    static const QList<KnownBrowser> list{
        {K::Chromium, QStringLiteral("Chromium"), kDebianChromium},
        {K::Chromium, QStringLiteral("Chromium"), QStringLiteral("chromium")},
        {K::Chromium, QStringLiteral("Chromium"), QStringLiteral("chromium-browser")},
        {K::Chromium, QStringLiteral("Google Chrome"), QStringLiteral("google-chrome-stable")},
        {K::Chromium, QStringLiteral("Google Chrome"), QStringLiteral("google-chrome")},
        {K::Chromium, QStringLiteral("Brave"), QStringLiteral("brave-browser")},
        {K::Chromium, QStringLiteral("Brave"), QStringLiteral("brave-browser-stable")},
        {K::Chromium, QStringLiteral("Vivaldi"), QStringLiteral("vivaldi-stable")},
        {K::Chromium, QStringLiteral("Vivaldi"), QStringLiteral("vivaldi")},
        {K::Chromium, QStringLiteral("Microsoft Edge"), QStringLiteral("microsoft-edge")},
        {K::Chromium, QStringLiteral("Microsoft Edge"), QStringLiteral("microsoft-edge-stable")},
        {K::Chromium, QStringLiteral("Google Chrome"),
         QStringLiteral("/opt/google/chrome/google-chrome")},
        {K::Chromium, QStringLiteral("Brave"),
         QStringLiteral("/opt/brave.com/brave/brave-browser")},
        {K::Chromium, QStringLiteral("Vivaldi"), QStringLiteral("/opt/vivaldi/vivaldi")},
        {K::Chromium, QStringLiteral("Microsoft Edge"),
         QStringLiteral("/opt/microsoft/msedge/microsoft-edge")},
        {K::Firefox, QStringLiteral("Firefox"), QStringLiteral("firefox")},
        {K::Firefox, QStringLiteral("Firefox ESR"), QStringLiteral("firefox-esr")},
        {K::Firefox, QStringLiteral("Firefox ESR"),
         QStringLiteral("/usr/lib/firefox-esr/firefox-esr")},
        {K::Firefox, QStringLiteral("Firefox"), QStringLiteral("/usr/lib/firefox/firefox")},
        {K::Firefox, QStringLiteral("Firefox"), QStringLiteral("/opt/firefox/firefox")},
    };
    return list;
}

BrowserKind browserKindOf(const QString& program) {
    // Plain names, not a pattern: no regular expression engine is woken at
    // every start for a fixed list.
    static constexpr QLatin1StringView chromium[] = {
        QLatin1StringView("chromium"),
        QLatin1StringView("chromium-browser"),
        QLatin1StringView("chrome"),
        QLatin1StringView("google-chrome"),
        QLatin1StringView("google-chrome-stable"),
        QLatin1StringView("google-chrome-beta"),
        QLatin1StringView("google-chrome-unstable"),
        QLatin1StringView("brave"),
        QLatin1StringView("brave-browser"),
        QLatin1StringView("brave-browser-stable"),
        QLatin1StringView("brave-browser-beta"),
        QLatin1StringView("brave-browser-nightly"),
        QLatin1StringView("vivaldi"),
        QLatin1StringView("vivaldi-stable"),
        QLatin1StringView("vivaldi-snapshot"),
        QLatin1StringView("vivaldi-bin"),
        QLatin1StringView("microsoft-edge"),
        QLatin1StringView("microsoft-edge-stable"),
        QLatin1StringView("microsoft-edge-beta"),
        QLatin1StringView("microsoft-edge-dev"),
        QLatin1StringView("msedge"),
    };
    static constexpr QLatin1StringView firefox[] = {
        QLatin1StringView("firefox"),
        QLatin1StringView("firefox-esr"),
        QLatin1StringView("firefox-bin"),
    };
    const QString name = QFileInfo(program).fileName();
    const auto listed = [&name](const auto& names) {
        return std::find(std::begin(names), std::end(names), name) != std::end(names);
    };
    if (listed(chromium))
        return BrowserKind::Chromium;
    if (listed(firefox))
        return BrowserKind::Firefox;
    return BrowserKind::None;
}

QString browserTitle(const QString& program) {
    const QString name = QFileInfo(program).fileName();
    for (const KnownBrowser& known : knownBrowsers())
        if (QFileInfo(known.program).fileName() == name)
            return known.title;
    switch (browserKindOf(program)) {
    case BrowserKind::Chromium:
        return QStringLiteral("a Chromium-family browser");
    case BrowserKind::Firefox:
        return QStringLiteral("Firefox");
    case BrowserKind::None:
        break;
    }
    return QString();
}

QStringList defaultBrowserEntries(const QList<QByteArray>& mimeappsFiles) {
    QStringList entries;
    for (const char* key : {"x-scheme-handler/https", "x-scheme-handler/http"}) {
        for (const QByteArray& file : mimeappsFiles) {
            const std::optional<QString> value = iniValue(file, "Default Applications", key);
            if (!value)
                continue;
            for (const QString& id : value->split(u';', Qt::SkipEmptyParts))
                if (!entries.contains(id.trimmed()))
                    entries << id.trimmed();
        }
    }
    return entries;
}

QList<BrowserChoice> browserCandidates(const InstalledBrowsers& installed) {
    QList<BrowserChoice> candidates;
    const auto add = [&](BrowserKind kind, const QString& name) {
        if (kind == BrowserKind::None)
            return;
        const QString found = resolve(name, installed);
        if (found.isEmpty())
            return;
        const BrowserChoice choice{kind, skipDebianWrapper(found, installed)};
        if (!candidates.contains(choice))
            candidates << choice;
    };
    add(browserKindOf(installed.defaultProgram), installed.defaultProgram);
    for (const KnownBrowser& known : knownBrowsers())
        add(known.kind, known.program);
    return candidates;
}

BrowserChoice chooseBrowser(const InstalledBrowsers& installed) {
    return browserCandidates(installed).value(0);
}

namespace {

// The folders of an XDG search path variable, else its default.
QStringList xdgDirs(const QProcessEnvironment& environment, const char* name,
                    const char* fallback) {
    QStringList dirs = environment.value(QString::fromLatin1(name)).split(u':', Qt::SkipEmptyParts);
    return dirs.isEmpty() ? QString::fromLatin1(fallback).split(u':') : dirs;
}

QString xdgHome(const QProcessEnvironment& environment, const char* name, const char* below) {
    const QString set = environment.value(QString::fromLatin1(name));
    if (!set.isEmpty())
        return set;
    return environment.value(QStringLiteral("HOME"), QDir::homePath()) + u'/' +
           QString::fromLatin1(below);
}

// A list or an entry, whole; nothing for anything else at the path.
std::optional<QByteArray> readSmallFile(const QString& path) {
    const std::optional<RegularFileText> text = readRegularFile(path, kMaxListBytes);
    if (!text || !text->whole)
        return std::nullopt;
    return text->bytes;
}

bool isExecutableFile(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// A snap's browser lives in a sandbox that cannot reach our private profile
// in a hidden folder; Ubuntu puts a script on the path that starts it.
bool isSnap(const QString& path) {
    if (path.startsWith(QLatin1String("/snap/")) ||
        QFileInfo(path).canonicalFilePath().startsWith(QLatin1String("/snap/")))
        return true;
    const std::optional<RegularFileText> head = readRegularFile(path, kScriptHeadBytes);
    return head && head->bytes.startsWith("#!") && head->bytes.contains("/snap/");
}

// Whether a desktop entry's TryExec names an installed program (a bare name
// is looked for on the path).
bool tryExecFound(const QString& tryExec, const QStringList& pathDirs) {
    if (tryExec.isEmpty())
        return true;
    if (tryExec.contains(u'/'))
        return isExecutableFile(tryExec);
    for (const QString& dir : pathDirs)
        if (isExecutableFile(QDir(dir).filePath(tryExec)))
            return true;
    return false;
}

// The entry with id `id` that counts, in the first of `folders` holding
// one: nothing when there is none, or it is hidden, or its TryExec program
// is not installed.
std::optional<DesktopEntry> findDesktopEntry(const QString& id, const QStringList& folders,
                                             const QStringList& pathDirs) {
    // "vendor-name.desktop" may also live as vendor/name.desktop.
    QStringList names{id};
    if (id.contains(u'-'))
        names << QString(id).replace(id.indexOf(u'-'), 1, u'/');
    for (const QString& folder : folders)
        for (const QString& name : names) {
            const std::optional<QByteArray> file = readSmallFile(folder + u'/' + name);
            if (!file)
                continue;
            // The first one found stands for the id, even when it does not
            // count: a hidden entry of the user's hides the system's.
            const std::optional<DesktopEntry> entry = parseDesktopEntry(*file);
            if (!entry || entry->hidden || !tryExecFound(entry->tryExec, pathDirs))
                return std::nullopt;
            return entry;
        }
    return std::nullopt;
}

// The programs of the system: PATH, and the files themselves; no default.
InstalledBrowsers programsOf(const QProcessEnvironment& environment) {
    InstalledBrowsers installed;
    installed.pathDirs = environment.value(QStringLiteral("PATH")).split(u':', Qt::SkipEmptyParts);
    installed.canRun = [](const QString& path) { return isExecutableFile(path) && !isSnap(path); };
    return installed;
}

} // namespace

InstalledBrowsers readInstalledBrowsers(const QProcessEnvironment& environment) {
    InstalledBrowsers installed = programsOf(environment);

    // The mimeapps.list files in the order they take precedence, each
    // folder's desktop-specific ones first.
    QStringList desktops;
    for (const QString& desktop :
         environment.value(QStringLiteral("XDG_CURRENT_DESKTOP")).split(u':', Qt::SkipEmptyParts))
        desktops << desktop.toLower() + QStringLiteral("-mimeapps.list");
    desktops << QStringLiteral("mimeapps.list");
    const QString dataHome = xdgHome(environment, "XDG_DATA_HOME", ".local/share");
    const QStringList dataDirs =
        xdgDirs(environment, "XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    QStringList folders{xdgHome(environment, "XDG_CONFIG_HOME", ".config")};
    folders << xdgDirs(environment, "XDG_CONFIG_DIRS", "/etc/xdg");
    folders << dataHome + QStringLiteral("/applications");
    for (const QString& dir : dataDirs)
        folders << dir + QStringLiteral("/applications");
    QList<QByteArray> lists;
    for (const QString& folder : folders)
        for (const QString& name : desktops)
            lists << readSmallFile(folder + u'/' + name).value_or(QByteArray());

    QStringList applications{dataHome + QStringLiteral("/applications")};
    for (const QString& dir : dataDirs)
        applications << dir + QStringLiteral("/applications");
    for (const QString& id : defaultBrowserEntries(lists)) {
        if (const std::optional<DesktopEntry> entry =
                findDesktopEntry(id, applications, installed.pathDirs)) {
            installed.defaultProgram = execProgram(entry->exec);
            return installed;
        }
    }
    // Debian's own notion of the system's browser, when no desktop set one.
    installed.defaultProgram =
        QFileInfo(QStringLiteral("/usr/bin/x-www-browser")).canonicalFilePath();
    return installed;
}

BrowserChoice firstInstalledBrowser(BrowserKind kind) {
    for (const BrowserChoice& candidate :
         browserCandidates(programsOf(QProcessEnvironment::systemEnvironment())))
        if (candidate.kind == kind)
            return candidate;
    return {};
}
