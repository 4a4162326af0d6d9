#include "store/StoreStartUp.h"

#include "store/CWinReestr.h"
#include "store/StoreFile.h"
#include "store/StorePaths.h"

#include <QtGlobal>

StoreSnapshot openUserStore() {
    constexpr std::int32_t root = CWinReestr::HKEY_CURRENT_USER;
    const auto location = storeLocation(root);
    if (!location)
        return StoreSnapshot(root, RegDocument());
    const StoreFile file(location->filePath);
    QString problem;
    std::optional<RegDocument> doc = file.read(&problem);
    if (!doc) {
        qWarning("The settings in %s are not read, and the file is left as it is: %s",
                 qUtf8Printable(file.path()), qUtf8Printable(problem));
    }
    return StoreSnapshot(root, std::move(doc));
}
