#pragma once

#include "platform/profile/ScratchProfile.h"

#include <QString>
#include <memory>

// The profile folder a browser runs on, and the throw-away profile behind it
// when it is one.
struct BrowserProfile {
    QString path; // "" when no profile could be had
    std::unique_ptr<ScratchProfile> scratch;
};

// Our private profile `profileDir`, made owner-only; or, where another
// browser holds it (`inUse`) or it cannot be made ours (a link, or someone
// else's), a throw-away profile beside it, and what a link points to is left
// alone. Leftover throw-away profiles that nobody holds are removed first.
BrowserProfile chooseBrowserProfile(const QString& profileDir, const ScratchProfile::InUse& inUse);
