#include "platform/chromium/ScratchProfile.h"

#include "platform/chromium/ChromiumLaunch.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QString kLockName = QStringLiteral("in-use.lock");
// A folder without a lock is one made by an older version of the program, or
// one whose maker has not locked it yet: it is left alone while this young.
constexpr qint64 kUnlockedGraceSeconds = 60;

bool removeFolder(const QString& path) {
    return QDir(path).removeRecursively();
}

} // namespace

ScratchProfile::ScratchProfile(const QString& profileDir) {
    QByteArray pattern = QFile::encodeName(profileDir + QStringLiteral("-XXXXXX"));
    if (!mkdtemp(pattern.data())) // owner-only, whatever the umask
        return;
    path_ = QFile::decodeName(pattern);
    // The lock is taken on a file of another name and then renamed into
    // place, so whoever finds the lock file finds it locked.
    QByteArray staging = QFile::encodeName(path_ + QStringLiteral("/.lock-XXXXXX"));
    const int fd = mkostemp(staging.data(), O_CLOEXEC);
    if (fd < 0)
        return;
    const QByteArray final = QFile::encodeName(path_ + u'/' + kLockName);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || rename(staging.constData(), final.constData()) != 0) {
        close(fd);
        return;
    }
    lockFd_ = fd;
}

ScratchProfile::~ScratchProfile() {
    if (!path_.isEmpty())
        removeFolder(path_);
    if (lockFd_ >= 0)
        close(lockFd_); // released only once the folder is gone
}

int ScratchProfile::removeLeftovers(const QString& profileDir) {
    const QFileInfo profile(profileDir);
    const QRegularExpression scratchName(
        QStringLiteral("^%1-[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(profile.fileName())));
    const QFileInfoList entries = profile.dir().entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot |
                                                              QDir::NoSymLinks | QDir::Hidden);
    int removed = 0;
    for (const QFileInfo& entry : entries) {
        if (!scratchName.match(entry.fileName()).hasMatch())
            continue;
        const QString path = entry.absoluteFilePath();
        if (profileInUse(path))
            continue;
        const QByteArray lock = QFile::encodeName(path + u'/' + kLockName);
        const int fd = open(lock.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            const QDateTime changed = entry.lastModified();
            if (changed.secsTo(QDateTime::currentDateTime()) > kUnlockedGraceSeconds &&
                removeFolder(path))
                ++removed;
            continue;
        }
        // Held while the folder goes, so two starts never remove it at once.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && removeFolder(path))
            ++removed;
        close(fd);
    }
    return removed;
}
