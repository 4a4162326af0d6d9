#include "platform/browser/profile/ProfileFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <vector>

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

// How deep a folder is emptied: a profile's folders go a dozen levels down;
// what lies deeper than this is left, and the folders above it with it.
constexpr size_t kMaxDepth = 64;

// Opens the folder `name` of the open folder `parentFd` to be emptied: a
// folder (never a link) on `mount`; one of ours that we may not read or
// write is made so as itself, never through a link.
int openToEmpty(int parentFd, const char* name, const Mount& mount) {
    int fd = ::openat(parentFd, name, kDirFlags);
    if (fd < 0 && errno == EACCES) {
        struct stat info {};
        if (::fstatat(parentFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != ::geteuid() ||
            ::fchmodat(parentFd, name, (info.st_mode & 07777) | kEmptiable, AT_SYMLINK_NOFOLLOW) !=
                0)
            return -1;
        fd = ::openat(parentFd, name, kDirFlags);
    }
    if (fd < 0)
        return -1;
    struct stat info {};
    Mount opened;
    // What was opened is checked, not what the name showed a moment ago.
    if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || !mountOf(fd, "", &opened) ||
        !(opened == mount)) {
        ::close(fd);
        return -1;
    }
    if ((info.st_mode & kEmptiable) != kEmptiable && info.st_uid == ::geteuid())
        ::fchmod(fd, (info.st_mode & 07777) | kEmptiable);
    return fd;
}

// A folder being emptied: its listing, its name in the folder above, and
// whether everything in it went so far.
struct Level {
    DIR* list = nullptr;
    QByteArray name;
    bool whole = true;
};

// Removes the folder `name` of the open folder `parentFd`, which must be a
// folder on `mount` (never a link), with everything in it; the entry
// `last` of that folder itself, when given, goes only after all the rest.
// Walks the tree with a list of open folders rather than by recursion, so
// no depth exhausts the stack; below kMaxDepth nothing is removed.
bool removeFolderAt(int parentFd, const char* name, const Mount& mount, const char* last) {
    std::vector<Level> levels;
    const auto open = [&](int atFd, const char* entry) {
        const int fd = openToEmpty(atFd, entry, mount);
        DIR* list = fd >= 0 ? ::fdopendir(fd) : nullptr;
        if (!list) {
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        levels.push_back({list, entry, true});
        return true;
    };
    if (!open(parentFd, name))
        return false;
    bool lastSeen = false;
    while (!levels.empty()) {
        Level& level = levels.back();
        const int dirFd = ::dirfd(level.list);
        errno = 0;
        const dirent* entry = ::readdir(level.list);
        if (!entry) {
            // The folder is listed: it goes when everything in it went.
            bool whole = level.whole && errno == 0;
            if (levels.size() == 1 && lastSeen && whole)
                whole = ::unlinkat(dirFd, last, 0) == 0 || errno == ENOENT;
            const QByteArray done = level.name;
            ::closedir(level.list);
            levels.pop_back();
            const int above = levels.empty() ? parentFd : ::dirfd(levels.back().list);
            whole = whole && ::unlinkat(above, done.constData(), AT_REMOVEDIR) == 0;
            if (levels.empty())
                return whole;
            levels.back().whole = levels.back().whole && whole;
            continue;
        }
        const char* entryName = entry->d_name;
        if (!std::strcmp(entryName, ".") || !std::strcmp(entryName, ".."))
            continue;
        if (levels.size() == 1 && last && !std::strcmp(entryName, last)) {
            lastSeen = true;
            continue;
        }
        Mount at;
        mode_t mode = 0;
        if (!mountOf(dirFd, entryName, &at, &mode)) {
            level.whole = level.whole && errno == ENOENT;
            continue;
        }
        if (S_ISDIR(mode)) {
            // A file system mounted here is not ours to empty, and a folder
            // too deep is left as it is.
            if (!(at == mount) || levels.size() >= kMaxDepth || !open(dirFd, entryName))
                levels.back().whole = false;
        } else if (::unlinkat(dirFd, entryName, 0) != 0 && errno != ENOENT) {
            level.whole = false; // a link goes as a link: its target is never looked at
        }
    }
    return false;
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
    const QFileInfo folder(QDir::cleanPath(dir));
    if (!makePrivateFolders(folder.path()))
        return false;
    const int parentFd =
        ::open(QFile::encodeName(folder.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return false;
    const int fd = openPrivateFolderAt(parentFd, QFile::encodeName(folder.fileName()));
    ::close(parentFd);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool removeOwnFolder(const QString& path, const QString& last) {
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
        S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()) {
        const QByteArray lastName = QFile::encodeName(last);
        removed = removeFolderAt(parentFd, name.constData(), parent,
                                 lastName.isEmpty() ? nullptr : lastName.constData());
    }
    ::close(parentFd);
    return removed;
}

int openPrivateFolderAt(int parentFd, const QByteArray& name) {
    if (::mkdirat(parentFd, name.constData(), 0700) != 0 && errno != EEXIST)
        return -1;
    const int fd = ::openat(parentFd, name.constData(), kDirFlags);
    if (fd < 0)
        return -1; // a link, or not a folder
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid() ||
        ((info.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

namespace {

// A regular file of ours, opened as it is.
bool isOwnFile(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}

bool holds(int fd, const QByteArray& content) {
    QByteArray text(content.size() + 1, '\0');
    ssize_t got = 0;
    qsizetype total = 0;
    while (total < text.size() &&
           (got = ::pread(fd, text.data() + total, size_t(text.size() - total), total)) > 0)
        total += got;
    return total == content.size() && text.left(total) == content;
}

} // namespace

bool writeOwnFileAt(int dirFd, const QByteArray& name, const QByteArray& content) {
    const int existing =
        ::openat(dirFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (existing < 0 && errno != ENOENT)
        return false; // a link, or what we may not open
    if (existing >= 0) {
        const bool ours = isOwnFile(existing);
        const bool same = ours && holds(existing, content);
        ::close(existing);
        if (!ours)
            return false;
        if (same)
            return true;
    }
    // Written whole under another name and then put in place, so the browser
    // never reads half of it.
    const QByteArray staging = '.' + name + ".new";
    ::unlinkat(dirFd, staging.constData(), 0);
    const int fd = ::openat(dirFd, staging.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    qsizetype written = 0;
    ssize_t put = 0;
    while (written < content.size() &&
           (put = ::write(fd, content.constData() + written, size_t(content.size() - written))) > 0)
        written += put;
    const bool whole = ::close(fd) == 0 && written == content.size();
    if (!whole || ::renameat(dirFd, staging.constData(), dirFd, name.constData()) != 0) {
        ::unlinkat(dirFd, staging.constData(), 0);
        return false;
    }
    return true;
}

int lockOwnFileAt(int dirFd, const QByteArray& name) {
    const int fd = ::openat(dirFd, name.constData(),
                            O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    if (!isOwnFile(fd) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
