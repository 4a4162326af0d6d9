#pragma once

#include "store/RegDocument.h"

#include <QString>
#include <functional>
#include <optional>

// One store file on disk. Reading takes the file as it is at that moment;
// changing it locks it against other processes (a lock file beside it), reads it afresh, applies
// the change and replaces the file in one atomic step, so concurrent writers never lose each
// other's values and a crash leaves the old or the new file.
class StoreFile {
public:
    // What a change asks for: write the changed document, fail without
    // writing, or succeed without writing.
    enum class Change { Write, Fail, Keep };

    // A settings file is tiny; anything larger is not ours and is not read.
    static constexpr qint64 kMaxSize = 16 * 1024 * 1024;
    // How long a writer waits for another one to finish.
    static constexpr int kLockWaitMs = 10000;

    explicit StoreFile(QString path) : m_path(std::move(path)) {}

    // The document; empty when there is no file (or no path). Nothing when
    // the file exists but cannot be read.
    std::optional<RegDocument> read() const;

    // Applies `change` under the lock. A file that the rewrite would not
    // reproduce (damaged, foreign or edited by hand) is first copied beside
    // it as <file>.damaged-<time> or <file>.edited-<time>. The file is kept
    // owner-only and its folders are created owner-only.
    bool update(const std::function<Change(RegDocument&)>& change) const;

private:
    enum class Raw { Missing, Read, TooLarge, Unreadable };
    Raw readRaw(QByteArray& bytes) const;
    bool keepAside(const QString& tag) const;

    QString m_path;
};
