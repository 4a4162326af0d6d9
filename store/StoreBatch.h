#pragma once

#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

// Several string values of one key, written in one store cycle: one lock, one
// fresh read, one replace. Written one by one, the values of a shut-down
// would each wait for a stuck writer; together they wait once, within one
// bound. Each value lands as CWinReestr::SetKeyValue would write it.
class StoreBatch {
public:
    // What becomes of a value, decided under the lock from what is stored now.
    enum class Stored {
        Replace,            // the new text replaces it
        KeepStored,         // the stored text stays as it is
        ReplaceKeepingCopy, // replaced, with the file as it was kept beside it
    };
    // Sees the text stored now (nothing when no string value is stored).
    using Guard = std::function<Stored(const std::optional<QString>& stored)>;

    enum class Outcome {
        Saved,       // the store holds the values
        KeptUnsaved, // the store could not be written; the values are in a copy beside it
        NotSaved,    // the store file is read-only on purpose, or has no place
        Lost,        // the store could not be written, and no copy either
    };

    StoreBatch(std::int32_t KeyRoot, QString KeyName);

    // Adds a value, in the order the values are to be written.
    void setValue(const QString& SubKeyRef, const QString& KeyVal, Guard guard = {});

    // Writes every value, waiting for another writer at most until `deadline`.
    // When the store file cannot be written (held by a stuck writer, a full
    // disk, something other than a file in its place), the values it does
    // not hold yet are kept aside as <file>.unsaved-<time> (KeptAside.h):
    // beside it, or where a full disk leaves none, in the program's cache or
    // runtime folder. The next start that can write takes them back.
    Outcome write(QDeadlineTimer deadline);

    // Where write() kept the values it could not save; "" when it kept none.
    const QString& unsavedCopy() const { return m_unsavedCopy; }

private:
    struct Value {
        QString name;
        QString text;
        Guard guard;
    };

    std::int32_t m_root;
    QString m_key;
    QList<Value> m_values;
    QString m_unsavedCopy;
};
