#include "store/StoreStartUp.h"

#include "store/CWinReestr.h"
#include "store/StoreFile.h"
#include "store/StorePaths.h"

#include <QFileInfo>
#include <QtGlobal>

namespace {

// A start waits this long at most for another writer; the store is then read
// without the lock.
constexpr int kStartLockWaitMs = 2000;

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
    const StoreFile::Result result = file.updateAtStart(
        [&](RegDocument& read) {
            doc = read;
            return StoreFile::Change::Keep;
        },
        QDeadlineTimer(kStartLockWaitMs));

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
