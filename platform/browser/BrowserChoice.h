#pragma once

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

// Which external browser the site rotation drives, with nothing to set: the
// user's default web browser when it is one we can drive, else the first one
// installed, the Chromium family first, then Firefox. Pure functions here;
// readInstalledBrowsers() gathers what they need from the running system.

enum class BrowserKind { None, Chromium, Firefox };

struct BrowserChoice {
    BrowserKind kind = BrowserKind::None;
    QString program; // the executable to start; "" with BrowserKind::None

    bool operator==(const BrowserChoice&) const = default;
};

// The family of the browser `program` (a path or a bare name) belongs to,
// from its file name; None for anything else, a sandboxing launcher included.
BrowserKind browserKindOf(const QString& program);

// The program a desktop entry's Exec= value starts: its first word, past an
// "env" and its VAR=value words, with quoting undone; "" when there is none.
QString execProgram(const QString& exec);

// The desktop entry ids named as the default handler of https addresses in
// freedesktop mimeapps.list files, given their contents in the order they
// take precedence, then those named for http: the first of them that is
// installed is the user's default browser.
QStringList defaultBrowserEntries(const QList<QByteArray>& mimeappsFiles);

// The Exec= value of the [Desktop Entry] group of a desktop file; "" if none.
QString desktopEntryExec(const QByteArray& desktopFile);

// What the choice looks at.
struct InstalledBrowsers {
    QString defaultExec;  // Exec= of the user's default browser's entry, or ""
    QStringList pathDirs; // PATH, in order
    // Whether `path` is a program we can start and drive (a snap wrapper,
    // whose sandbox keeps our private profile out of its reach, is not).
    std::function<bool(const QString& path)> canRun;
};

// The browser to use: the default one if it is a Chromium-family browser or
// Firefox that can be run; else the first of the usual names on the path
// and the usual install folders, the Chromium family before Firefox.
// Debian's Chromium starts its binary directly, skipping the wrapper script.
BrowserChoice chooseBrowser(const InstalledBrowsers& installed);

// The system as it is now: the default from the mimeapps.list files and
// desktop entries of the XDG folders `environment` names (else Debian's
// x-www-browser), PATH, and the files themselves.
InstalledBrowsers readInstalledBrowsers(const QProcessEnvironment& environment);
