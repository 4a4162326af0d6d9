#include "store/StoreStartUp.h"

#include "store/CWinReestr.h"
#include "store/KeptAside.h"
#include "store/StoreFile.h"
#include "store/StorePaths.h"

#include <QFileInfo>
#include <QSet>
#include <QtGlobal>

namespace {

// A start waits this long at most for another writer; the store is then read
// without the lock.
constexpr int kStartLockWaitMs = 2000;

bool sameValue(const RegValue* a, const RegValue& b) {
    return a && a->type == b.type && a->data == b.data;
}

// What a start did with the values kept aside.
struct TakenBack {
    QStringList names;  // the values taken back into the store
    QStringList copies; // the copies they came from
    QStringList done;   // the copies whose every value the store now holds or replaced
};

// Takes back into `doc` the kept values of `key` that no later write
// replaced, value by value: for each name the newest copy that holds it
// decides. Its value is taken back while the store holds what it held when
// the value was kept; a store that holds anything else was written since,
// and that write stands. A copy that cannot be read is left for later and
// stops nothing else; so is one that holds anything but the values of `key`
// (a copy of a person's own), of which those values are taken all the same.
TakenBack takeBack(const QString& storeFile, const QString& key, RegDocument& doc) {
    TakenBack taken;
    const qint64 storeChanged = lastChange(storeFile);
    QSet<QString> decided;
    for (const KeptCopy& copy : keptAsideCopies(storeFile)) {
        const std::optional<KeptValues> read = readKeptAside(copy.path, key);
        if (!read)
            continue;
        // What the store never takes from a copy keeps the copy.
        bool done = !read->othersToo, took = false;
        for (const KeptValue& kept : read->values) {
            const QString name = kept.value.name.toCaseFolded();
            if (decided.contains(name))
                continue; // a newer copy decided it
            const RegKey* stored = doc.findKey(key);
            const RegValue* now = stored ? stored->findValue(kept.value.name) : nullptr;
            bool takeIt = false;
            if (sameValue(now, kept.value))
                takeIt = false; // already there
            else if (!kept.storedThen.isEmpty())
                takeIt = storedMark(now) == kept.storedThen;
            else if (copy.changed > storeChanged)
                takeIt = true; // an earlier version's copy, kept after the last write
            else {
                done = false; // which came later cannot be told: the copy stays
                continue;
            }
            decided.insert(name);
            if (takeIt) {
                doc.createKey(key).setValue(kept.value.name, kept.value.type, kept.value.data);
                taken.names.append(kept.value.name);
                took = true;
            }
        }
        if (took)
            taken.copies.append(copy.path);
        if (done)
            taken.done.append(copy.path);
    }
    return taken;
}

void sayNotSaved(const QString& path, const char* why) {
    qWarning("The settings cannot be saved in %s: %s", qUtf8Printable(path), why);
}

} // namespace

StoreSnapshot openUserStore(const QString& keptKey) {
    constexpr std::int32_t root = CWinReestr::HKEY_CURRENT_USER;
    const auto location = storeLocation(root);
    if (!location || location->filePath.isEmpty()) {
        qWarning("The settings cannot be saved: neither XDG_CONFIG_HOME nor HOME names a folder "
                 "for them");
        return StoreSnapshot(root, RegDocument());
    }
    const StoreFile file(location->filePath);
    std::optional<RegDocument> doc;
    TakenBack taken;
    const StoreFile::Result result = file.updateAtStart(
        [&](RegDocument& read) {
            taken = takeBack(file.path(), keptKey, read);
            doc = read;
            return taken.names.isEmpty() ? StoreFile::Change::Keep : StoreFile::Change::Write;
        },
        QDeadlineTimer(kStartLockWaitMs));
    if (result == StoreFile::Result::Written || result == StoreFile::Result::Unchanged) {
        for (const QString& copy : taken.done)
            QFile::remove(copy);
        if (!taken.names.isEmpty()) {
            qWarning("Settings that an earlier close could not save are taken back from %s: %s",
                     qUtf8Printable(taken.copies.join(QStringLiteral(", "))),
                     qUtf8Printable(taken.names.join(QStringLiteral(", "))));
        }
    }

    QString problem;
    switch (result) {
    case StoreFile::Result::Unchanged:
    case StoreFile::Result::Written:
        // The mode bits decide, as for every write.
        if (QFileInfo::exists(file.path()) &&
            !QFileInfo(file.path()).permissions().testFlag(QFileDevice::WriteOwner))
            sayNotSaved(file.path(), "the file is read-only");
        break;
    case StoreFile::Result::Failed:
        sayNotSaved(file.path(), "its folder or the file cannot be written");
        doc = file.read(&problem);
        break;
    case StoreFile::Result::NotAFile:
        sayNotSaved(file.path(), "it is not a regular file");
        break;
    default:
        // Another writer held the lock, or the file is too large: read
        // without the lock, which reading needs not. Values kept aside wait
        // for a start that can write them.
        doc = file.read(&problem);
        break;
    }
    if (!doc && !problem.isEmpty()) {
        qWarning("The settings in %s are not read, and the file is left as it is: %s",
                 qUtf8Printable(file.path()), qUtf8Printable(problem));
    }
    return StoreSnapshot(root, std::move(doc));
}
