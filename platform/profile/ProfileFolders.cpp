#include "platform/profile/ProfileFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#ifndef STATX_MNT_ID
#define STATX_MNT_ID 0x00001000U
#endif
#include <unistd.h>

namespace {

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Owner-only, and the owner may change it: what can be done to a folder of
// ours so that its entries can be removed.
constexpr mode_t kEmptiable = S_IRWXU;

// Which mounted file system an entry lies on: its device, and the mount's id
// where the system tells it (a bind mount of the same device has its own).
struct Mount {
    dev_t device = 0;
    std::uint64_t id = 0; // 0: not told

    bool operator==(const Mount&) const = default;
};

// The mount of the entry `name` of the folder `dirFd` (`name` "" for the
// folder itself), never through a link; its type in `mode`.
bool mountOf(int dirFd, const char* name, Mount* mount, mode_t* mode = nullptr) {
    struct statx info {};
    const int flags = AT_SYMLINK_NOFOLLOW | (*name ? 0 : AT_EMPTY_PATH);
    if (::statx(dirFd, name, flags, STATX_TYPE | STATX_MODE | STATX_MNT_ID, &info) != 0)
        return false;
    mount->device = makedev(info.stx_dev_major, info.stx_dev_minor);
    mount->id = (info.stx_mask & STATX_MNT_ID) ? info.stx_mnt_id : 0;
    if (mode)
        *mode = info.stx_mode;
    return true;
}

bool removeFolderAt(int parentFd, const char* name, const Mount& mount);

// Removes every entry of the open folder `dirFd`; folders only on `mount`.
bool removeEntries(int dirFd, const Mount& mount) {
    const int listFd = ::openat(dirFd, ".", kDirFlags);
    if (listFd < 0)
        return false;
    DIR* list = ::fdopendir(listFd);
    if (!list) {
        ::close(listFd);
        return false;
    }
    bool all = true;
    while (const dirent* entry = ::readdir(list)) {
        const char* name = entry->d_name;
        if (!std::strcmp(name, ".") || !std::strcmp(name, ".."))
            continue;
        Mount at;
        mode_t mode = 0;
        if (!mountOf(dirFd, name, &at, &mode)) {
            all = all && errno == ENOENT;
            continue;
        }
        if (S_ISDIR(mode)) {
            // A file system mounted here is not ours to empty.
            if (!(at == mount) || !removeFolderAt(dirFd, name, mount))
                all = false;
        } else if (::unlinkat(dirFd, name, 0) != 0 && errno != ENOENT) {
            all = false; // a link goes as a link: its target is never looked at
        }
    }
    ::closedir(list);
    return all;
}

// Removes the folder `name` of the open folder `parentFd`, which must be a
// folder on `mount` (never a link), with everything in it.
bool removeFolderAt(int parentFd, const char* name, const Mount& mount) {
    int fd = ::openat(parentFd, name, kDirFlags);
    if (fd < 0 && errno == EACCES) {
        // A folder of ours we may not read: made readable as itself, never
        // through a link (the call refuses links).
        struct stat info {};
        if (::fstatat(parentFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != ::geteuid() ||
            ::fchmodat(parentFd, name, (info.st_mode & 07777) | kEmptiable, AT_SYMLINK_NOFOLLOW) !=
                0)
            return false;
        fd = ::openat(parentFd, name, kDirFlags);
    }
    if (fd < 0)
        return false;
    struct stat info {};
    Mount opened;
    // What was opened is checked, not what the name showed a moment ago.
    if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || !mountOf(fd, "", &opened) ||
        !(opened == mount)) {
        ::close(fd);
        return false;
    }
    if ((info.st_mode & kEmptiable) != kEmptiable && info.st_uid == ::geteuid())
        ::fchmod(fd, (info.st_mode & 07777) | kEmptiable);
    const bool emptied = removeEntries(fd, mount);
    ::close(fd);
    return emptied && ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0;
}

} // namespace

bool makePrivateFolders(const QString& dir) {
    const QByteArray path = QFile::encodeName(QDir::cleanPath(dir));
    for (qsizetype end = 1; end <= path.size(); ++end) {
        if (end < path.size() && path[end] != '/')
            continue;
        if (::mkdir(path.left(end).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return QFileInfo(dir).isDir();
}

bool prepareProfileDir(const QString& dir) {
    if (!makePrivateFolders(dir))
        return false;
    const int fd = ::open(QFile::encodeName(QDir::cleanPath(dir)).constData(), kDirFlags);
    if (fd < 0)
        return false; // a link, or not a folder
    struct stat info {};
    const bool ours = ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() &&
                      ((info.st_mode & 0777) == 0700 || ::fchmod(fd, 0700) == 0);
    ::close(fd);
    return ours;
}

bool removeOwnFolder(const QString& path) {
    const QFileInfo folder(QDir::cleanPath(path));
    const QByteArray name = QFile::encodeName(folder.fileName());
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    const int parentFd =
        ::open(QFile::encodeName(folder.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return false;
    Mount parent;
    Mount at;
    struct stat info {};
    bool removed = false;
    if (mountOf(parentFd, "", &parent) && mountOf(parentFd, name.constData(), &at) &&
        at == parent && ::fstatat(parentFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(info.st_mode) && info.st_uid == ::geteuid())
        removed = removeFolderAt(parentFd, name.constData(), parent);
    ::close(parentFd);
    return removed;
}
