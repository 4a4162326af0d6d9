#include "store/StoreFile.h"

#include "store/RegularFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

constexpr mode_t kOwnerOnly = 0600;

// A file being written is named <file>.new-XXXXXX (six letters or digits, as
// mkstemp makes them) until it takes the file's place.
constexpr char kNewFileInfix[] = ".new-";

bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The kinds of copy kept beside a store file; none is made twice.
const QStringList kCopyTags = {QStringLiteral("damaged"), QStringLiteral("edited"),
                               QStringLiteral("unsaved")};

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

QByteArray folderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray(slash == 0 ? "/" : ".") : path.left(slash);
}

bool writeAll(int fd, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// What the store path stands for: nothing yet, a regular file (itself or
// where a symbolic link leads), or something the store leaves alone.
struct Target {
    enum Kind { Missing, Regular, Other } kind = Other;
    QByteArray path; // the file to read and replace
    mode_t mode = 0;
};

Target resolve(const QByteArray& path) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Target{Target::Missing, path} : Target{};
    if (S_ISREG(st.st_mode))
        return Target{Target::Regular, path, st.st_mode};
    if (!S_ISLNK(st.st_mode))
        return Target{};
    // A link is followed to its end; one that leads nowhere is not followed
    // to create a file there.
    char* real = ::realpath(path.constData(), nullptr);
    if (!real)
        return Target{};
    const QByteArray target(real);
    std::free(real);
    if (::stat(target.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return Target{};
    return Target{Target::Regular, target, st.st_mode};
}

enum class Raw { Missing, Read, TooLarge, Unreadable };

// Reads a regular file whole, up to the size limit. A file that holds more
// than its size said (it grew meanwhile, or a system file that says 0) is
// read on to its end.
Raw readRegular(const Target& target, QByteArray& bytes) {
    if (target.kind == Target::Missing)
        return Raw::Missing;
    struct stat st {};
    const int fd = target.kind == Target::Regular ? openRegularFile(target.path, st) : -1;
    if (fd < 0)
        return Raw::Unreadable;
    const qint64 limit = StoreFile::kMaxSize + 1;
    if (st.st_size >= limit) {
        ::close(fd);
        return Raw::TooLarge;
    }
    // Sized to the file, not to the limit: a buffer of the limit would ask
    // for 16 MiB each time.
    bytes.resize(qBound<qint64>(64, qint64(st.st_size) + 1, limit));
    qint64 have = 0;
    Raw result = Raw::Read;
    while (true) {
        if (have == bytes.size()) {
            if (have >= limit) {
                result = Raw::TooLarge;
                break;
            }
            bytes.resize(qMin(limit, 2 * have));
        }
        const ssize_t n = ::read(fd, bytes.data() + have, static_cast<size_t>(bytes.size() - have));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            result = Raw::Unreadable;
            break;
        }
        if (n == 0)
            break;
        have += n;
    }
    ::close(fd);
    bytes.truncate(have);
    return result;
}

// A new file written beside `target` under a name of its own, which takes the
// target's place only when every byte of it reached the disk. Until then, and
// when anything fails, the target stays as it was; an uncommitted new file is
// removed.
class NewFile {
public:
    explicit NewFile(const QByteArray& target) : m_target(target) {
        m_temp = target + kNewFileInfix + "XXXXXX";
        m_fd = ::mkostemp(m_temp.data(), O_CLOEXEC);
        m_created = m_fd >= 0;
        // Locked while it is written: a start that tidies up unfinished new
        // files leaves one alone whose writer is still at it.
        m_ok = m_created && ::fchmod(m_fd, kOwnerOnly) == 0 && ::flock(m_fd, LOCK_EX) == 0;
    }
    ~NewFile() {
        closeFile();
        if (m_created && !m_committed)
            ::unlink(m_temp.constData());
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    bool write(const char* data, qint64 size) {
        m_ok = m_ok && writeAll(m_fd, data, size);
        return m_ok;
    }
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }

    // A full disk may show only here: a write can be accepted into the
    // cache and refused when it is made to reach the disk.
    bool finish() {
        m_ok = m_ok && ::fdatasync(m_fd) == 0;
        return m_ok;
    }

    // Puts the finished file in the target's place, in one step. It is
    // closed (and its lock dropped) only once it is there.
    bool commit() {
        if (!m_ok || ::rename(m_temp.constData(), m_target.constData()) != 0)
            return false;
        m_committed = true;
        closeFile();
        // The new name itself must reach the disk too.
        const int dir = ::open(folderOf(m_target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
        return true;
    }

private:
    bool closeFile() {
        if (m_fd < 0)
            return m_created;
        const bool closed = ::close(m_fd) == 0;
        m_fd = -1;
        return closed;
    }

    QByteArray m_target;
    QByteArray m_temp;
    int m_fd = -1;
    bool m_created = false;
    bool m_ok = false;
    bool m_committed = false;
};

// What shows that the holder of the lock is still at work: the store file or
// a new file beside it changed, or the process that holds the lock used the
// processor or waits for the disk. A writer of a large file reads, parses
// and writes for a while before the file changes; a stopped or hung holder
// shows none of this.
class WriterProgress {
public:
    WriterProgress(int lockFd, const QByteArray& storeFile) : m_storeFile(storeFile) {
        struct stat st {};
        if (::fstat(lockFd, &st) == 0) {
            m_lockId = QByteArray::number(major(st.st_dev), 16).rightJustified(2, '0') + ':' +
                       QByteArray::number(minor(st.st_dev), 16).rightJustified(2, '0') + ':' +
                       QByteArray::number(quint64(st.st_ino));
        }
        advanced();
    }

    // True when anything moved since the last call.
    bool advanced() {
        QByteArray now = fileState(m_storeFile);
        const QByteArray folder = folderOf(m_storeFile);
        const QByteArray prefix = m_storeFile.mid(m_storeFile.lastIndexOf('/') + 1) + kNewFileInfix;
        for (const QString& name :
             namesStartingWith(QFile::decodeName(folder), QDir::Files | QDir::Hidden,
                               {QFile::decodeName(prefix)})) {
            now += QFile::encodeName(name) + fileState(folder + '/' + QFile::encodeName(name));
        }
        bool waitsForDisk = false;
        now += holderState(waitsForDisk);
        const bool moved = now != m_last || waitsForDisk;
        m_last = now;
        return moved;
    }

private:
    static QByteArray fileState(const QByteArray& path) {
        struct stat st {};
        if (::stat(path.constData(), &st) != 0)
            return "-;";
        return QByteArray::number(quint64(st.st_ino)) + ',' +
               QByteArray::number(qint64(st.st_size)) + ',' +
               QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' +
               QByteArray::number(qint64(st.st_mtim.tv_nsec)) + ',' +
               QByteArray::number(qint64(st.st_ctim.tv_nsec)) + ';';
    }

    // The process holding the lock, from the kernel's list of locks.
    qint64 holderPid() const {
        if (m_lockId.isEmpty())
            return -1;
        QFile locks(QStringLiteral("/proc/locks"));
        if (!locks.open(QIODevice::ReadOnly))
            return -1;
        // "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; waiters show "->".
        for (const QByteArray& line : locks.readAll().split('\n')) {
            const QList<QByteArray> f = line.simplified().split(' ');
            if (f.size() >= 6 && f[1] == "FLOCK" && f[5] == m_lockId)
                return f[4].toLongLong();
        }
        return -1;
    }

    // The holder and the processor time it used so far.
    QByteArray holderState(bool& waitsForDisk) const {
        const qint64 pid = holderPid();
        if (pid <= 0)
            return "?";
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return "?";
        const QByteArray text = stat.readAll();
        // Fields after the name: state, ..., utime (12th), stime (13th).
        const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (f.size() < 13)
            return "?";
        waitsForDisk = f[0] == "D";
        return QByteArray::number(pid) + ':' + f[11] + ':' + f[12];
    }

    QByteArray m_storeFile;
    QByteArray m_lockId;
    QByteArray m_last;
};

// An exclusive lock on a file beside the store file, held while this object
// lives. The kernel drops the lock when its holder dies, so a writer killed
// at any moment never leaves a lock that stops the next one.
//
// Waiting ends at the deadline, and earlier when the holder shows no
// progress (see WriterProgress) for StoreFile::kStuckLockMs: such a holder is
// stuck. Writers that keep working are waited for, up to the deadline.
class WriteLock {
    static constexpr int kLookEveryMs = 50;

public:
    WriteLock(const QString& path, const QByteArray& storeFile, QDeadlineTimer deadline) {
        m_fd = ::open(QFile::encodeName(path).constData(),
                      O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, kOwnerOnly);
        if (m_fd < 0)
            return;
        std::optional<WriterProgress> progress;
        QDeadlineTimer stuck(StoreFile::kStuckLockMs);
        QDeadlineTimer nextLook(0);
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                release();
                return;
            }
            // Looked at now and then: the look reads the kernel's locks.
            if (!progress) {
                progress.emplace(m_fd, storeFile);
                nextLook.setRemainingTime(kLookEveryMs);
            } else if (nextLook.hasExpired()) {
                if (progress->advanced())
                    stuck.setRemainingTime(StoreFile::kStuckLockMs);
                nextLook.setRemainingTime(kLookEveryMs);
            }
            if (deadline.hasExpired() || stuck.hasExpired()) {
                m_busy = true;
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
    bool busy() const { return m_busy; }

private:
    void release() {
        if (m_fd >= 0)
            ::close(m_fd); // closing drops the lock
        m_fd = -1;
        m_locked = false;
    }

    int m_fd = -1;
    bool m_locked = false;
    bool m_busy = false;
};

QString copyPath(const QString& file, const QString& tag) {
    const QString stem =
        file + u'.' + tag + u'-' +
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    QString target = stem;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = stem + u'-' + QString::number(n);
    return target;
}

// True for a new file that writers killed in the middle of a write left at
// `path` (named `name`): a name the store gives its new files, a regular file
// of this user, owner-only as new files are made, with no other name, and
// not locked by a writer still at it. Anything else, a person's copy of
// the file among them, stays.
bool isAbandonedNewFile(const QByteArray& path, const QString& name) {
    if (!isUnfinishedName(name))
        return false;
    const int fd =
        ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool ours = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                      (st.st_mode & 07777) == kOwnerOnly && st.st_nlink == 1 &&
                      ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return ours;
}

// Removes the new files that writers killed in the middle of a write left
// beside `target`: its own and those of the copies kept beside it.
void removeUnfinishedNewFiles(const QByteArray& target) {
    const QByteArray folder = folderOf(target);
    const QString base = QFile::decodeName(target.mid(target.lastIndexOf('/') + 1));
    // Each name is then judged whole by isAbandonedNewFile.
    QStringList prefixes = {base + QString::fromLatin1(kNewFileInfix)};
    for (const QString& tag : kCopyTags)
        prefixes << base + u'.' + tag + u'-';
    for (const QString& name : namesStartingWith(
             QFile::decodeName(folder), QDir::Files | QDir::Hidden | QDir::System, prefixes)) {
        const QByteArray path = folder + '/' + QFile::encodeName(name);
        if (isAbandonedNewFile(path, name))
            ::unlink(path.constData());
    }
}

} // namespace

QStringList namesStartingWith(const QString& folder, QDir::Filters filters,
                              const QStringList& prefixes) {
    QStringList names = QDir(folder).entryList(filters);
    names.removeIf([&prefixes](const QString& name) {
        return std::none_of(prefixes.cbegin(), prefixes.cend(), [&name](const QString& prefix) {
            return name.startsWith(prefix, Qt::CaseInsensitive);
        });
    });
    return names;
}

bool isUnfinishedName(QStringView fileName) {
    const QLatin1StringView infix(kNewFileInfix);
    const qsizetype at = fileName.size() - infix.size() - 6;
    if (at <= 0 || fileName.sliced(at, infix.size()) != infix)
        return false;
    const QStringView part = fileName.sliced(at + infix.size());
    return std::all_of(part.begin(), part.end(),
                       [](QChar c) { return c.unicode() < 0x80 && isNameChar(char(c.unicode())); });
}

std::optional<RegDocument> StoreFile::read(QString* problem) const {
    if (m_path.isEmpty())
        return RegDocument();
    const Target target = resolve(QFile::encodeName(m_path));
    QByteArray bytes;
    switch (readRegular(target, bytes)) {
    case Raw::Missing:
        return RegDocument();
    case Raw::Read:
        return RegDocument::parse(bytes);
    case Raw::TooLarge:
        if (problem)
            *problem = QStringLiteral("it is larger than %1 MiB").arg(kMaxSize >> 20);
        return std::nullopt;
    case Raw::Unreadable:
        break;
    }
    if (problem) {
        *problem = target.kind == Target::Regular ? QStringLiteral("it cannot be read")
                                                  : QStringLiteral("it is not a regular file");
    }
    return std::nullopt;
}

QString StoreFile::keepCopy(const QString& tag, const QByteArray& bytes) const {
    // A copy of the same bytes is already there (a write that failed before,
    // or a close that met the same trouble again): one is enough.
    const QFileInfo info(m_path);
    QStringList prefixes;
    for (const QString& kind : kCopyTags)
        prefixes << info.fileName() + u'.' + kind + u'-';
    for (const QString& name : namesStartingWith(info.path(), QDir::Files, prefixes)) {
        const QFileInfo copy(info.dir(), name);
        if (copy.size() != bytes.size() || copy.isSymLink() || isUnfinishedName(copy.fileName()))
            continue;
        QByteArray held;
        if (readRegular(resolve(QFile::encodeName(copy.filePath())), held) == Raw::Read &&
            held == bytes)
            return copy.filePath();
    }
    if (!makePrivateFolders(info.absolutePath()))
        return QString();
    const QString path = copyPath(m_path, tag);
    NewFile out(QFile::encodeName(path));
    return out.write(bytes) && out.finish() && out.commit() ? path : QString();
}

StoreFile::Result StoreFile::update(const std::function<Change(RegDocument&)>& change,
                                    QDeadlineTimer lockDeadline) const {
    return update(change, lockDeadline, false);
}

StoreFile::Result StoreFile::updateAtStart(const std::function<Change(RegDocument&)>& change,
                                           QDeadlineTimer lockDeadline) const {
    return update(change, lockDeadline, true);
}

StoreFile::Result StoreFile::update(const std::function<Change(RegDocument&)>& change,
                                    QDeadlineTimer lockDeadline, bool tidy) const {
    if (m_path.isEmpty() || !makePrivateFolders(QFileInfo(m_path).absolutePath()))
        return Result::Failed;
    const WriteLock lock(m_path + QStringLiteral(".lock"), QFile::encodeName(m_path), lockDeadline);
    if (!lock.locked())
        return lock.busy() ? Result::Busy : Result::Failed;

    const Target target = resolve(QFile::encodeName(m_path));
    if (target.kind == Target::Other)
        return Result::NotAFile;
    if (tidy)
        removeUnfinishedNewFiles(target.path);
    QByteArray bytes;
    const Raw raw = readRegular(target, bytes);
    if (raw == Raw::Unreadable)
        return Result::Failed;
    // A file that cannot be read whole is never replaced by the part read.
    if (raw == Raw::TooLarge)
        return Result::TooLarge;
    RegDocument doc = raw == Raw::Read ? RegDocument::parse(bytes) : RegDocument();
    // The document gives back what it read byte for byte, damage and hand
    // edits included; only a file that names one key in several sections is
    // written otherwise.
    const bool rewriteDiffers = doc.serialize() != bytes;

    const Change asked = change(doc);
    switch (asked) {
    case Change::Fail:
        return Result::Refused;
    case Change::Keep:
        return Result::Unchanged;
    default:
        break;
    }
    // A file its owner may not write was made so on purpose. It is left as
    // it is, and no copy of it is made, however often writes are asked for.
    // The mode bits decide, not access(): the superuser may write anything.
    if (target.kind == Target::Regular && (target.mode & S_IWUSR) == 0)
        return Result::ReadOnly;

    NewFile out(target.path);
    if (!out.write(doc.serialize()) || !out.finish())
        return Result::Failed;

    // Nothing a person wrote is lost silently: a file the rewrite would not
    // reproduce is kept beside it first.
    if (rewriteDiffers || asked == Change::WriteKeepingCopy) {
        const QString tag = asked == Change::WriteKeepingCopy ? QStringLiteral("damaged")
                                                              : QStringLiteral("edited");
        if (keepCopy(tag, bytes).isEmpty())
            return Result::Failed;
    }
    return out.commit() ? Result::Written : Result::Failed;
}
