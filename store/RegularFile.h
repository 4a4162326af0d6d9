#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <sys/stat.h>

// Reading a file that someone else may have put at a path: only a regular
// file is read. It is opened without blocking and checked once open, so a
// named pipe, a device or a socket put there (or swapped in meanwhile) is
// left alone rather than holding the open until someone writes to it.

// A descriptor of the regular file at `path` (a link to one counts), read
// only, with `st` filled in; -1 when there is none.
int openRegularFile(const QByteArray& path, struct stat& st);

// What a read found: the file's first bytes, and whether they are all of it.
struct RegularFileText {
    QByteArray bytes;
    bool whole = true;
};

// At most `limit` bytes of the regular file at `path`; nothing when there is
// no regular file there or it cannot be read.
std::optional<RegularFileText> readRegularFile(const QString& path, qint64 limit);
