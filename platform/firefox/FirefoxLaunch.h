#pragma once

#include "platform/display/BrowserDisplay.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Where Firefox runs for the site rotation and how it is started.

// Our private Firefox profile: $XDG_CACHE_HOME/Kelboro/Tavrin/firefox-profile.
QString defaultFirefoxProfileDir();

// The preferences written to the profile's user.js (see the source).
QByteArray firefoxPreferences();

// Makes `profileDir` owner-only with our preferences in it and the marker
// that says it is ours, and the folder beside it that Firefox takes for its
// home; false when that fails.
bool prepareFirefoxProfile(const QString& profileDir);

// The folder beside the profile that Firefox is given as its home, so that
// what it writes outside its profile (its crash reports, its caches, its
// downloads folder, the toolkit's settings) stays in our cache folder.
QString firefoxHomeDir(const QString& profileDir);

// The "NAME=value" entries of Firefox's environment: its home and XDG
// folders beside the profile (the X server's key file kept where the user's
// session has it), no crash reporter, and the window system `display` asks for.
QStringList firefoxEnvironment(const QString& profileDir, const BrowserDisplay& display,
                               const QProcessEnvironment& ours);

// The command line that opens `address` on our profile: it starts Firefox,
// or, while Firefox runs on that profile, hands the address to it over the
// session bus (only the same user reaches it) and quits; our preferences
// make the running one load it in its tab.
QStringList firefoxArguments(const QString& profileDir, const QString& address);

// Whether a running Firefox holds the profile in `profileDir`.
bool firefoxHoldsProfile(const QString& profileDir);

// Ends a Firefox left running on `profileDir` by a copy of the program that
// was killed (its parent is gone). Returns false when a Firefox of another
// running copy holds the profile: it is left alone.
bool clearLeftoverFirefox(const QString& profileDir);
