#pragma once

#include "store/RegDocument.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QString>
#include <functional>
#include <optional>

// One store file on disk. Reading takes the file as it is at that moment and
// never waits for a writer; changing it locks it against other processes (a
// lock file beside it), reads it afresh, applies the change and replaces the
// file in one atomic step, so concurrent writers never lose each other's
// values and a crash, a full disk or a failed write leaves the old file.
//
// Only regular files are read or replaced. A symbolic link to a regular file
// stands for that file: it is read, and the file it points to is replaced
// (the link stays, so settings kept elsewhere and linked in keep working).
// Anything else at the path (a named pipe, a device, a link to one of them or
// to nothing) is neither opened nor replaced.
class StoreFile {
public:
    // What a change asks for: write the changed document; write it, but keep
    // the file as it was beside it first (a value in it was not read whole);
    // fail without writing; or succeed without writing.
    enum class Change { Write, WriteKeepingCopy, Fail, Keep };

    // How an update ended.
    enum class Result {
        Written,   // the file now holds the changed document
        Unchanged, // the change asked for no write
        Refused,   // the change failed
        ReadOnly,  // the file's owner may not write it: it is left as it is
        NotAFile,  // something other than a regular file is at the path
        TooLarge,  // the file is larger than the store reads: it is left as it is
        Busy,      // another writer held the lock until the deadline
        Failed,    // the folder, the old file or the new one could not be made,
                   // read or written (a full disk among others)
    };

    // The text form sets no limit to a value's length, and a person may keep
    // large values of their own in the file; the limit only keeps a file from
    // taking more memory than a desktop has to spare (read, parsed and
    // rewritten, it is held about three times). A larger file is neither read
    // nor replaced.
    static constexpr qint64 kMaxSize = qint64(1) << 30;
    // How long a single write waits, at most, for other writers.
    static constexpr int kLockWaitMs = 10000;
    // A lock held this long while its holder shows no progress (it uses no
    // processor time, waits for no disk, and neither the file nor a new file
    // beside it changes) belongs to a stuck holder (a stopped process):
    // waiting for it ends then.
    static constexpr int kStuckLockMs = 1000;

    explicit StoreFile(QString path) : m_path(std::move(path)) {}

    const QString& path() const { return m_path; }

    // The document; empty when there is no file (or no path). Nothing when
    // the file exists but cannot be read whole or is not a regular file; then
    // `problem`, if given, says why.
    std::optional<RegDocument> read(QString* problem = nullptr) const;

    // Applies `change` under the lock, waiting for it until `lockDeadline` at
    // most, and no longer than kStuckLockMs while its holder shows no
    // progress. What the change leaves alone is written back byte for byte,
    // damaged lines and hand edits included; a file that the rewrite would
    // not reproduce all the same (one key named in several sections) is
    // first kept beside it (keepCopy). The file is kept owner-only
    // and its folders are created owner-only. A file whose owner may not
    // write it is read-only on purpose and is never replaced.
    Result update(const std::function<Change(RegDocument&)>& change,
                  QDeadlineTimer lockDeadline = QDeadlineTimer(kLockWaitMs)) const;

    // update() for the first write of a run: first removes, under the lock,
    // the unfinished new files that writers killed in the middle of a write
    // left beside the file (of the file and of its copies). Only what the
    // store made is taken; a file of any other name (a person's copy of the
    // file), kind, owner or mode stays.
    Result updateAtStart(const std::function<Change(RegDocument&)>& change,
                         QDeadlineTimer lockDeadline = QDeadlineTimer(kLockWaitMs)) const;

    // Keeps `bytes` beside the store file as <file>.<tag>-<time>, owner-only,
    // unless a copy beside it already holds exactly these bytes. A missing
    // folder is made, owner-only. The path of the copy, or "" when it could
    // not be written.
    QString keepCopy(const QString& tag, const QByteArray& bytes) const;

private:
    Result update(const std::function<Change(RegDocument&)>& change, QDeadlineTimer lockDeadline,
                  bool tidy) const;

    QString m_path;
};

// True for the name of a new file being written (<name>.new-XXXXXX): it is
// neither the store file nor a copy until it takes its place.
bool isUnfinishedName(QStringView fileName);

// The names in `folder` that begin with one of `prefixes`, in any case as a
// folder's wildcards match. Compared here rather than through name filters,
// which wake a regular expression engine (and its memory) at every start.
QStringList namesStartingWith(const QString& folder, QDir::Filters filters,
                              const QStringList& prefixes);
