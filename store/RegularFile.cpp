#include "store/RegularFile.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

int openRegularFile(const QByteArray& path, struct stat& st) {
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::optional<RegularFileText> readRegularFile(const QString& path, qint64 limit) {
    struct stat st {};
    const int fd = openRegularFile(QFile::encodeName(path), st);
    if (fd < 0)
        return std::nullopt;
    RegularFileText text;
    // One byte past the limit tells whether there is more.
    text.bytes.resize(qMax<qint64>(0, qMin<qint64>(limit + 1, st.st_size + 1)));
    qint64 got = 0;
    while (got < text.bytes.size()) {
        const ssize_t n = ::read(fd, text.bytes.data() + got, size_t(text.bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        got += n;
        // A file that grew since it was looked at is read on, up to the limit.
        if (got == text.bytes.size() && got <= limit)
            text.bytes.resize(qMin<qint64>(limit + 1, got * 2));
    }
    ::close(fd);
    text.whole = got <= limit;
    text.bytes.truncate(qMin(got, limit));
    return text;
}
