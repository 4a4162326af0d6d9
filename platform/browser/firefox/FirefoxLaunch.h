#pragma once

#include "platform/browser/profile/BrowserProfile.h"
#include "platform/browser/windows/BrowserDisplay.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Where Firefox runs for the site rotation and how it is started.

// Our private Firefox profile: $XDG_CACHE_HOME/Kelboro/Tavrin/firefox-profile.
QString defaultFirefoxProfileDir();

// The preferences written to the profile's user.js (see the source).
QByteArray firefoxPreferences();

// What Firefox's profile holds besides what Firefox makes: our preferences,
// the marker that says it is ours, and the folder Firefox takes for its
// home, so that what it writes outside its profile (its crash reports, its
// caches, its downloads folder, the toolkit's settings) stays in our cache
// folder.
ProfileLayout firefoxProfileLayout();

// The home folder of Firefox on `profile`.
QString firefoxHomeDir(const BrowserProfile& profile);

// The "NAME=value" entries of Firefox's environment: its home and XDG
// folders in `homeDir` (the X server's key file kept where the user's
// session has it), no crash reporter, and the window system `display` asks for.
QStringList firefoxEnvironment(const QString& homeDir, const BrowserDisplay& display,
                               const QProcessEnvironment& ours);

// The command line that opens `address` on our profile: it starts Firefox,
// or, while Firefox runs on that profile, hands the address to it over the
// session bus (only the same user reaches it) and quits; our preferences
// make the running one load it in its tab.
QStringList firefoxArguments(const QString& profileDir, const QString& address);

// Whether a running Firefox holds the profile in `profileDir`.
bool firefoxHoldsProfile(const QString& profileDir);
