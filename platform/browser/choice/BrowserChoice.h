#pragma once

#include <QByteArray>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

// Which external browser the site rotation drives, with nothing to set: the
// user's default web browser when it is one we can drive, else the browsers
// we know in one fixed order, the Chromium family first, then Firefox. Pure
// functions here; readInstalledBrowsers() gathers what they need from the
// running system.

enum class BrowserKind { None, Chromium, Firefox };

struct BrowserChoice {
    BrowserKind kind = BrowserKind::None;
    QString program; // the executable to start; "" with BrowserKind::None

    bool operator==(const BrowserChoice&) const = default;
};

// A browser we know, under one of the names it is installed as.
struct KnownBrowser {
    BrowserKind kind;
    QString title;   // as the user knows it: "Firefox ESR", "Google Chrome"
    QString program; // a name looked up on the path, or a path
};

// Every browser we know, in the order they are tried after the user's
// default: Debian's Chromium binary, the Chromium family's usual names on the
// path, their usual install folders under /opt, then Firefox's names and
// folders. The choice, the tests and the benchmarks all take it from here.
const QList<KnownBrowser>& knownBrowsers();

// The family of the browser `program` (a path or a bare name) belongs to,
// from its file name; None for anything else, a sandboxing launcher included.
BrowserKind browserKindOf(const QString& program);

// The name the user knows the browser `program` by; "" for none we drive.
QString browserTitle(const QString& program);

// The desktop entry ids named as the default handler of https addresses in
// freedesktop mimeapps.list files, given their contents in the order they
// take precedence, then those named for http: the first of them that is
// installed is the user's default browser.
QStringList defaultBrowserEntries(const QList<QByteArray>& mimeappsFiles);

// What the choice looks at.
struct InstalledBrowsers {
    QString defaultProgram; // what the user's default browser runs, or ""
    QStringList pathDirs;   // PATH, in order
    // Whether `path` is a program we can start and drive (a snap wrapper,
    // whose sandbox keeps our private profile out of its reach, is not).
    std::function<bool(const QString& path)> canRun;
};

// The browsers to try, in order, each once: the default one if it is a
// Chromium-family browser or Firefox that can be run, then every known
// browser that is installed. Debian's Chromium starts its binary directly,
// skipping the wrapper script.
QList<BrowserChoice> browserCandidates(const InstalledBrowsers& installed);

// The first of the candidates; BrowserKind::None when there is none.
BrowserChoice chooseBrowser(const InstalledBrowsers& installed);

// The system as it is now: the default from the mimeapps.list files and
// desktop entries of the XDG folders `environment` names (else Debian's
// x-www-browser), PATH, and the files themselves. Every file is read without
// blocking and only when it is a regular file of a modest size.
InstalledBrowsers readInstalledBrowsers(const QProcessEnvironment& environment);

// The first known browser of `kind` installed on this system, whatever the
// default; BrowserKind::None when there is none.
BrowserChoice firstInstalledBrowser(BrowserKind kind);
