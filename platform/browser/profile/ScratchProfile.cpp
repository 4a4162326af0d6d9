#include "platform/browser/profile/ScratchProfile.h"

#include "platform/browser/profile/ProfileFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kLockName = QStringLiteral("in-use.lock");
// What the lock file holds: the program made this folder.
constexpr char kMarker[] = "Tavrin scratch browser profile\n";
constexpr ssize_t kMarkerSize = sizeof kMarker - 1;

// Opens the marker of the folder `name` in `parentFd`, when the folder is a
// folder of ours (not a link) and the marker a file of ours that says so.
int openMarker(int parentFd, const QByteArray& name) {
    const int dirFd =
        ::openat(parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0)
        return -1;
    struct stat folder {};
    int fd = -1;
    if (::fstat(dirFd, &folder) == 0 && folder.st_uid == ::geteuid())
        fd = ::openat(dirFd, QFile::encodeName(kLockName).constData(),
                      O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    ::close(dirFd);
    if (fd < 0)
        return -1;
    struct stat marker {};
    // One byte more than the marker, to tell a file that only starts with it.
    char text[kMarkerSize + 1] = {};
    if (::fstat(fd, &marker) != 0 || !S_ISREG(marker.st_mode) || marker.st_uid != ::geteuid() ||
        ::pread(fd, text, sizeof text, 0) != kMarkerSize ||
        std::memcmp(text, kMarker, kMarkerSize) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

ScratchProfile::ScratchProfile(const QString& profileDir) {
    QByteArray pattern = QFile::encodeName(profileDir + QStringLiteral("-XXXXXX"));
    if (!mkdtemp(pattern.data())) // owner-only, whatever the umask
        return;
    path_ = QFile::decodeName(pattern);
    // The marker is written and locked under another name and then renamed
    // into place, so whoever finds it finds it whole and locked.
    QByteArray staging = QFile::encodeName(path_ + QStringLiteral("/.lock-XXXXXX"));
    const int fd = mkostemp(staging.data(), O_CLOEXEC);
    if (fd < 0)
        return;
    const QByteArray final = QFile::encodeName(path_ + u'/' + kLockName);
    if (::write(fd, kMarker, kMarkerSize) != kMarkerSize || flock(fd, LOCK_EX | LOCK_NB) != 0 ||
        rename(staging.constData(), final.constData()) != 0) {
        close(fd);
        return;
    }
    lockFd_ = fd;
}

ScratchProfile::~ScratchProfile() {
    if (!path_.isEmpty())
        removeOwnFolder(path_, kLockName);
    if (lockFd_ >= 0)
        close(lockFd_); // released only once the folder is gone
}

int ScratchProfile::removeLeftovers(const QString& profileDir, const InUse& inUse) {
    const QFileInfo profile(QDir::cleanPath(profileDir));
    // mkdtemp's six letters and digits after the profile's own name.
    const QString base = profile.fileName() + u'-';
    const auto scratchName = [&base](const QString& name) {
        if (name.size() != base.size() + 6 || !name.startsWith(base))
            return false;
        return std::all_of(name.cbegin() + base.size(), name.cend(), [](QChar c) {
            return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        });
    };
    const int parentFd =
        ::open(QFile::encodeName(profile.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return 0;
    const QStringList names =
        QDir(profile.path())
            .entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden);
    int removed = 0;
    for (const QString& name : names) {
        if (!scratchName(name))
            continue;
        const int fd = openMarker(parentFd, QFile::encodeName(name));
        if (fd < 0)
            continue; // not one of ours
        const QString path = profile.path() + u'/' + name;
        // Held while the folder goes, so two starts never remove it at once.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && !(inUse && inUse(path)) &&
            removeOwnFolder(path, kLockName))
            ++removed;
        ::close(fd);
    }
    ::close(parentFd);
    return removed;
}
