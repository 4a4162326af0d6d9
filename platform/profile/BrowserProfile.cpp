#include "platform/profile/BrowserProfile.h"

#include "platform/profile/ProfileFolders.h"

#include <QFileInfo>

BrowserProfile chooseBrowserProfile(const QString& profileDir, const ScratchProfile::InUse& inUse) {
    BrowserProfile chosen;
    const bool ours = prepareProfileDir(profileDir);
    if (!ours && !makePrivateFolders(QFileInfo(profileDir).path()))
        return chosen; // no folder to put any profile in
    // A copy of the program that was killed leaves its throw-away profile
    // behind; nobody holds it any more.
    ScratchProfile::removeLeftovers(profileDir, inUse);
    if (ours && !(inUse && inUse(profileDir))) {
        chosen.path = profileDir;
        return chosen;
    }
    auto scratch = std::make_unique<ScratchProfile>(profileDir);
    if (!scratch->isValid())
        return chosen;
    chosen.path = scratch->path();
    chosen.scratch = std::move(scratch);
    return chosen;
}
