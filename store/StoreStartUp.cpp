#include "store/StoreStartUp.h"

#include "store/CWinReestr.h"
#include "store/StoreFile.h"
#include "store/StorePaths.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>
#include <algorithm>
#include <sys/stat.h>
#include <tuple>

namespace {

// A start waits this long at most for another writer; the store is then read
// without the lock.
constexpr int kStartLockWaitMs = 2000;

// A copy of values that a close kept beside the store file.
struct KeptAside {
    QString path;
    qint64 changed = 0; // last change, in nanoseconds
};

qint64 lastChange(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// The values kept beside the store file, oldest first.
QList<KeptAside> keptAside(const QString& storeFile) {
    const QFileInfo info(storeFile);
    QList<KeptAside> copies;
    for (const QFileInfo& copy : info.dir().entryInfoList(
             {info.fileName() + QStringLiteral(".unsaved-*")}, QDir::Files | QDir::NoSymLinks)) {
        copies.append(KeptAside{copy.filePath(), lastChange(copy.filePath())});
    }
    std::sort(copies.begin(), copies.end(), [](const KeptAside& a, const KeptAside& b) {
        return std::tie(a.changed, a.path) < std::tie(b.changed, b.path);
    });
    return copies;
}

// Takes the newest values kept aside into `doc`, unless the store file was
// written after they were kept: that write came later and stands. Either way
// every copy found is done with once the store holds what it should; nothing
// when the newest copy cannot be read.
std::optional<QList<KeptAside>> takeBack(const QString& storeFile, RegDocument& doc, bool& took) {
    QList<KeptAside> copies = keptAside(storeFile);
    if (copies.isEmpty() || copies.last().changed <= lastChange(storeFile))
        return copies;
    const std::optional<RegDocument> kept = StoreFile(copies.last().path).read();
    if (!kept)
        return std::nullopt;
    for (const RegKey& key : kept->keys()) {
        for (const RegValue& value : key.values)
            doc.createKey(key.path).setValue(value.name, value.type, value.data);
    }
    took = true;
    return copies;
}

void sayNotSaved(const QString& path, const char* why) {
    qWarning("The settings cannot be saved in %s: %s", qUtf8Printable(path), why);
}

} // namespace

StoreSnapshot openUserStore() {
    constexpr std::int32_t root = CWinReestr::HKEY_CURRENT_USER;
    const auto location = storeLocation(root);
    if (!location || location->filePath.isEmpty()) {
        qWarning("The settings cannot be saved: neither XDG_CONFIG_HOME nor HOME names a folder "
                 "for them");
        return StoreSnapshot(root, RegDocument());
    }
    const StoreFile file(location->filePath);
    std::optional<RegDocument> doc;
    std::optional<QList<KeptAside>> taken;
    const StoreFile::Result result = file.updateAtStart(
        [&](RegDocument& read) {
            bool took = false;
            taken = takeBack(file.path(), read, took);
            doc = read;
            return took ? StoreFile::Change::Write : StoreFile::Change::Keep;
        },
        QDeadlineTimer(kStartLockWaitMs));
    if (taken && (result == StoreFile::Result::Written || result == StoreFile::Result::Unchanged)) {
        for (const KeptAside& copy : *taken)
            QFile::remove(copy.path);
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
        // without the lock, which reading needs not.
        doc = file.read(&problem);
        break;
    }
    if (!doc && !problem.isEmpty()) {
        qWarning("The settings in %s are not read, and the file is left as it is: %s",
                 qUtf8Printable(file.path()), qUtf8Printable(problem));
    }
    return StoreSnapshot(root, std::move(doc));
}
