#pragma once

#include "store/RegDocument.h"

#include <QList>
#include <QString>
#include <optional>

// Values that a close could not write into a store file, kept in a copy
// <file>.unsaved-<time> in one of keptAsidePlaces(), each with what the store
// held under its name when it was kept. A later start takes a value back
// only while the store still holds that: a write made in between stands.
struct KeptValue {
    RegValue value;
    // What the store held then, as storedMark() gives it; empty in copies
    // that earlier versions kept, which did not record it.
    QByteArray storedThen;
};

// Stands for a value the store holds (nothing: it holds none) in a copy: a
// digest of its type and data, so that a copy stays small however large
// the value it replaces.
QByteArray storedMark(const RegValue* stored);

// The text of a copy: the values under `key`, each after a comment that
// says what the store held. Any reader of the store's files reads it.
QByteArray keptAsideText(const QString& key, const QList<KeptValue>& values);

// What a copy holds of one key.
struct KeptValues {
    QList<KeptValue> values;
    bool othersToo = false; // it holds lines of other keys, or others still
};

// The values under `key` in the copy at `path`; nothing when it cannot be
// read or is larger than the store reads. The copy is read in pieces and
// only the lines of that key are held, so a copy holding much of other keys
// costs little memory and one pass.
std::optional<KeptValues> readKeptAside(const QString& path, const QString& key);

// A copy kept for a store file.
struct KeptCopy {
    QString path;
    qint64 changed = 0; // last change, in nanoseconds
};

// When the file at `path` last changed, in nanoseconds; -1 when unknown.
qint64 lastChange(const QString& path);

// The copies kept for `storeFile` in every place, newest first. A new file
// still being written (or left by a writer killed while writing it) is none.
QList<KeptCopy> keptAsideCopies(const QString& storeFile);
