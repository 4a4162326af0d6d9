#include "store/StoreFile.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Creates every missing folder of `dir` readable by its owner only.
bool makePrivateFolders(const QString& dir) {
    const QByteArray path = QFile::encodeName(dir);
    for (qsizetype end = 1; end <= path.size(); ++end) {
        if (end < path.size() && path[end] != '/')
            continue;
        const QByteArray part = path.left(end);
        if (::mkdir(part.constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return QFileInfo(dir).isDir();
}

// An exclusive lock on a file beside the store file, held while this object
// lives. The kernel drops the lock when its holder dies, so a writer killed
// at any moment never leaves a lock that stops the next one.
class WriteLock {
public:
    WriteLock(const QString& path, int waitMs) {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
            return;
        QElapsedTimer waited;
        waited.start();
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) || waited.elapsed() > waitMs) {
                release();
                return;
            }
            QThread::msleep(5);
        }
        m_locked = true;
    }
    ~WriteLock() { release(); }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

    bool locked() const { return m_locked; }

private:
    void release() {
        if (m_fd >= 0)
            ::close(m_fd); // closing drops the lock
        m_fd = -1;
        m_locked = false;
    }

    int m_fd = -1;
    bool m_locked = false;
};

} // namespace

StoreFile::Raw StoreFile::readRaw(QByteArray& bytes) const {
    if (m_path.isEmpty())
        return Raw::Missing;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return file.exists() ? Raw::Unreadable : Raw::Missing;
    const qint64 size = file.size();
    if (size > kMaxSize)
        return Raw::TooLarge;
    // Sized to the file, not to the limit: a read of the limit would ask for
    // 16 MiB each time. A file longer than it said (one that grew meanwhile)
    // is read on, up to the limit.
    bytes = file.read(size + 1);
    if (bytes.size() > size)
        bytes += file.read(kMaxSize + 1 - bytes.size());
    if (file.error() != QFileDevice::NoError)
        return Raw::Unreadable;
    return bytes.size() > kMaxSize ? Raw::TooLarge : Raw::Read;
}

std::optional<RegDocument> StoreFile::read() const {
    QByteArray bytes;
    switch (readRaw(bytes)) {
    case Raw::Unreadable:
        return std::nullopt;
    case Raw::Read:
        return RegDocument::parse(bytes);
    default:
        return RegDocument();
    }
}

bool StoreFile::keepAside(const QString& tag) const {
    const QString stem =
        m_path + u'.' + tag + u'-' +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    QString target = stem;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = stem + u'-' + QString::number(n);
    return QFile::copy(m_path, target) && QFile::setPermissions(target, kOwnerOnly);
}

bool StoreFile::update(const std::function<Change(RegDocument&)>& change) const {
    if (m_path.isEmpty() || !makePrivateFolders(QFileInfo(m_path).absolutePath()))
        return false;
    const WriteLock lock(m_path + QStringLiteral(".lock"), kLockWaitMs);
    if (!lock.locked())
        return false;

    QByteArray bytes;
    const Raw raw = readRaw(bytes);
    if (raw == Raw::Unreadable)
        return false;
    RegDocument doc = raw == Raw::Read ? RegDocument::parse(bytes) : RegDocument();
    const bool damaged = raw == Raw::TooLarge || doc.damagedLines() > 0;
    const bool rewriteDiffers = damaged || doc.serialize() != bytes;

    switch (change(doc)) {
    case Change::Fail:
        return false;
    case Change::Keep:
        return true;
    case Change::Write:
        break;
    }

    // Nothing a person wrote is lost silently: a file the rewrite would not
    // reproduce is kept beside it first.
    if (rewriteDiffers &&
        !keepAside(damaged ? QStringLiteral("damaged") : QStringLiteral("edited")))
        return false;

    QSaveFile out(m_path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (!out.setPermissions(kOwnerOnly))
        return false;
    const QByteArray text = doc.serialize();
    if (out.write(text) != text.size())
        return false;
    return out.commit();
}
