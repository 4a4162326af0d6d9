#include "platform/browser/profile/BrowserProfile.h"

#include "platform/browser/profile/ProfileFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The lock a copy of the program holds on our own profile while its browser
// runs there; a throw-away profile is held by its marker instead.
const QByteArray kLockName = QByteArrayLiteral("in-use.lock");

// Makes the folders and files of `layout`, the folders in `foldersFd` and
// the files in `profileFd`; fills in the folders' paths below `foldersPath`.
bool makeLayout(int foldersFd, const QString& foldersPath, int profileFd,
                const ProfileLayout& layout, BrowserProfile* chosen) {
    for (const QString& name : layout.folders) {
        const int fd = openPrivateFolderAt(foldersFd, QFile::encodeName(name));
        if (fd < 0)
            return false;
        ::close(fd);
        chosen->folders.insert(name, foldersPath + u'/' + name);
    }
    for (const auto& [name, content] : layout.files)
        if (!writeOwnFileAt(profileFd, name, content))
            return false;
    return true;
}

bool takeOwn(int parentFd, const QFileInfo& profile, const ProfileLayout& layout,
             const ScratchProfile::InUse& inUse, BrowserProfile* chosen) {
    const int profileFd = openPrivateFolderAt(parentFd, QFile::encodeName(profile.fileName()));
    if (profileFd < 0)
        return false;
    const int lockFd = lockOwnFileAt(profileFd, kLockName);
    const bool ours = lockFd >= 0 && !(inUse && inUse(profile.filePath())) &&
                      makeLayout(parentFd, profile.path(), profileFd, layout, chosen);
    ::close(profileFd);
    if (!ours) {
        if (lockFd >= 0)
            ::close(lockFd);
        chosen->folders.clear();
        return false;
    }
    chosen->path = profile.filePath();
    chosen->lockFd = lockFd;
    return true;
}

bool takeScratch(const QString& profileDir, const ProfileLayout& layout, BrowserProfile* chosen) {
    auto scratch = std::make_unique<ScratchProfile>(profileDir);
    if (!scratch->isValid())
        return false;
    const int fd = ::open(QFile::encodeName(scratch->path()).constData(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const bool made = fd >= 0 && makeLayout(fd, scratch->path(), fd, layout, chosen);
    if (fd >= 0)
        ::close(fd);
    if (!made) {
        chosen->folders.clear();
        return false;
    }
    chosen->path = scratch->path();
    chosen->scratch = std::move(scratch);
    return true;
}

} // namespace

BrowserProfile::BrowserProfile(BrowserProfile&& other) noexcept
    : path(std::move(other.path)), folders(std::move(other.folders)),
      scratch(std::move(other.scratch)), lockFd(std::exchange(other.lockFd, -1)) {}

BrowserProfile::~BrowserProfile() {
    if (lockFd >= 0)
        ::close(lockFd);
}

BrowserProfile chooseBrowserProfile(const QString& profileDir, const ProfileLayout& layout,
                                    const ScratchProfile::InUse& inUse) {
    BrowserProfile chosen;
    const QFileInfo profile(QDir::cleanPath(profileDir));
    if (!makePrivateFolders(profile.path()))
        return chosen; // no folder to put any profile in
    const int parentFd =
        ::open(QFile::encodeName(profile.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return chosen;
    // A copy of the program that was killed leaves its throw-away profile
    // behind; nobody holds it any more.
    ScratchProfile::removeLeftovers(profile.filePath(), inUse);
    if (!takeOwn(parentFd, profile, layout, inUse, &chosen))
        takeScratch(profile.filePath(), layout, &chosen);
    ::close(parentFd);
    return chosen;
}
