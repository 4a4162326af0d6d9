#pragma once

#include "platform/browser/profile/BrowserProfile.h"
#include "platform/browser/windows/BrowserDisplay.h"

#include <QString>
#include <QStringList>

// Where the external browser comes from and how it is started.

// The browser to start: the first Chromium-family browser installed, in the
// order of the known browsers (Debian's Chromium binary itself first: its
// wrapper script only costs time); "" when there is none.
QString findChromiumBinary();

// Our private browser profile: $XDG_CACHE_HOME/Kelboro/Tavrin/browser-profile.
QString defaultBrowserProfileDir();

// What the browser would otherwise write outside its profile goes to folders
// of the profile's layout: its crash-report database (kept under the user's
// own browser settings folder otherwise) and the graphics driver's shader
// cache.
ProfileLayout chromiumProfileLayout();

// The "NAME=value" entries for the browser's environment that send it there.
QStringList browserEnvironment(const BrowserProfile& profile);

// Whether a running browser holds the profile in `dir`; a second browser on
// it would hand over to that one and quit at once.
bool profileInUse(const QString& dir);

// The command line: DevTools over the pipe, our profile, no first-run or
// default-browser questions, no calls home of its own, an empty first page,
// and the lean set of processes the rotation needs (see the source). The
// sandbox is switched off only for root, where the browser refuses to start
// with it.
QStringList chromiumArguments(const QString& profileDir, bool runningAsRoot);

// The browser's command-line switches for `display`.
QStringList browserDisplayArguments(const BrowserDisplay& display);
