#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// Another process holding a store file's write lock (flock(1) on the lock
// file beside it) for as long as this object lives, as a stuck writer would.
class HeldStoreLock {
public:
    explicit HeldStoreLock(const QString& storeFile) : m_lockFile(storeFile + ".lock") {
        QDir().mkpath(QFileInfo(storeFile).absolutePath());
        // flock keeps the lock until `cat` ends, which is when our end of its
        // input closes; no process is left behind.
        m_holder.start(QStringLiteral("flock"),
                       {QStringLiteral("--exclusive"), QStringLiteral("--close"), m_lockFile,
                        QStringLiteral("cat")});
        m_holder.waitForStarted();
        // Held once a lock of our own can no longer be taken.
        QElapsedTimer waited;
        waited.start();
        while (!heldByOther() && waited.elapsed() < 10000)
            QThread::msleep(10);
    }
    ~HeldStoreLock() { release(); }

    bool held() { return heldByOther(); }

    void release() {
        if (m_holder.state() == QProcess::NotRunning)
            return;
        m_holder.closeWriteChannel();
        if (!m_holder.waitForFinished(5000)) {
            m_holder.kill();
            m_holder.waitForFinished();
        }
    }

private:
    bool heldByOther() const {
        const int fd = ::open(QFile::encodeName(m_lockFile).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        ::close(fd);
        return busy;
    }

    QString m_lockFile;
    QProcess m_holder;
};
