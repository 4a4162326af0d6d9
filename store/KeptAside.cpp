#include "store/KeptAside.h"

#include "store/StoreFile.h"
#include "store/StorePaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace {

// Precedes each value in a copy; "nothing" when the store held none.
constexpr char kStoredThen[] = "; stored then: ";
constexpr char kNothing[] = "nothing";
constexpr qsizetype kPiece = 1 << 20;

// What the comment lines before a value say the store held.
QByteArray readStoredThen(const QByteArray& before) {
    QByteArray said;
    for (const QByteArray& raw : before.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith(kStoredThen))
            said = line.sliced(qstrlen(kStoredThen));
    }
    return said;
}

// Gathers the lines of one key's sections from a text read piece by piece.
// A line that cannot be the key's header is passed over, however long.
class KeyLines {
public:
    explicit KeyLines(const QString& key)
        : m_key(key), m_longestHeader(key.toUtf8().size() + 1024) {}

    // False once the key's lines hold more than the store reads.
    bool add(QByteArrayView piece) {
        while (!piece.isEmpty()) {
            const qsizetype end = piece.indexOf('\n');
            const QByteArrayView part = end < 0 ? piece : piece.first(end + 1);
            piece = piece.sliced(part.size());
            if (!m_skipping) {
                m_line += part;
                if (end < 0 && !m_inside && m_line.size() > m_longestHeader) {
                    m_skipping = true; // too long to be the key's header
                    m_others = true;
                    m_line.clear();
                }
            }
            if (end >= 0) {
                if (!m_skipping)
                    takeLine();
                m_skipping = false;
                m_line.clear();
            }
            if (m_lines.size() + m_line.size() > StoreFile::kMaxSize)
                return false;
        }
        return true;
    }
    QByteArray finish() {
        takeLine();
        return m_lines;
    }
    // True when lines of anything else were passed over.
    bool others() const { return m_others; }

private:
    void takeLine() {
        const QByteArrayView line = QByteArrayView(m_line).trimmed();
        if (line.startsWith('[')) {
            m_inside =
                line.size() >= 2 && line.endsWith(']') &&
                textFromUtf8(line.sliced(1, line.size() - 2)).compare(m_key, Qt::CaseInsensitive) ==
                    0;
        }
        if (m_inside)
            m_lines += m_line;
        else if (!line.isEmpty())
            m_others = true;
    }

    QString m_key;
    qsizetype m_longestHeader;
    QByteArray m_line;
    QByteArray m_lines;
    bool m_inside = false;
    bool m_skipping = false;
    bool m_others = false;
};

} // namespace

qint64 lastChange(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

QByteArray storedMark(const RegValue* stored) {
    if (!stored)
        return kNothing;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray::number(stored->type) + ':');
    hash.addData(stored->data);
    return hash.result().toHex();
}

QByteArray keptAsideText(const QString& key, const QList<KeptValue>& values) {
    QByteArray text = '[' + key.toUtf8() + "]\n";
    for (const KeptValue& kept : values) {
        text += kStoredThen + kept.storedThen + '\n';
        text += RegDocument::valueLine(kept.value) + '\n';
    }
    return text;
}

std::optional<KeptValues> readKeptAside(const QString& path, const QString& key) {
    // Opened without blocking and without following a link: a copy is a
    // regular file the store made.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= StoreFile::kMaxSize;
    KeyLines lines(key);
    QByteArray piece(kPiece, Qt::Uninitialized);
    while (ok) {
        const ssize_t n = ::read(fd, piece.data(), size_t(piece.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = lines.add(QByteArrayView(piece).first(n));
    }
    ::close(fd);
    if (!ok)
        return std::nullopt;

    const RegDocument doc = RegDocument::parse(lines.finish());
    KeptValues values;
    values.othersToo = lines.others();
    if (const RegKey* found = doc.findKey(key)) {
        for (const RegValue& value : found->values) {
            KeptValue kept{value, readStoredThen(value.before)};
            kept.value.before.clear();
            kept.value.lines.clear();
            values.values.append(kept);
        }
    }
    return values;
}

QList<KeptCopy> keptAsideCopies(const QString& storeFile) {
    QList<KeptCopy> copies;
    for (const QString& place : keptAsidePlaces(storeFile)) {
        const QFileInfo info(place);
        for (const QString& name :
             namesStartingWith(info.path(), QDir::Files | QDir::NoSymLinks | QDir::Hidden,
                               {info.fileName() + QStringLiteral(".unsaved-")})) {
            const QFileInfo copy(info.dir(), name);
            if (!isUnfinishedName(copy.fileName()))
                copies.append(KeptCopy{copy.filePath(), lastChange(copy.filePath())});
        }
    }
    std::sort(copies.begin(), copies.end(), [](const KeptCopy& a, const KeptCopy& b) {
        return std::tie(a.changed, a.path) > std::tie(b.changed, b.path);
    });
    return copies;
}
