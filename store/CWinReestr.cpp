#include "store/CWinReestr.h"

#include "store/RegDocument.h"
#include "store/StoreFile.h"
#include "store/StorePaths.h"
#include "store/StoreSnapshot.h"

namespace {

using Change = StoreFile::Change;
using Result = StoreFile::Result;

bool succeeded(Result result) {
    return result == Result::Written || result == Result::Unchanged;
}

} // namespace

bool CWinReestr::GetKeyValue(std::int32_t KeyRoot, const QString& KeyName, const QString& SubKeyRef,
                             QString& KeyVal) {
    return StoreSnapshot(KeyRoot).GetKeyValue(KeyRoot, KeyName, SubKeyRef, KeyVal);
}

bool CWinReestr::SetKeyValue(std::int32_t KeyRoot, const QString& KeyName, const QString& SubKeyRef,
                             const QString& KeyVal) {
    const auto file = writableKeyFile(KeyRoot, KeyName);
    if (!file)
        return false;
    const QByteArray data = KeyVal.toUtf8();
    return succeeded(StoreFile(*file).update([&](RegDocument& doc) {
        doc.createKey(KeyName).setValue(SubKeyRef, RegDocument::kString, data);
        return Change::Write;
    }));
}

bool CWinReestr::DeleteKey(std::int32_t KeyRoot, const QString& KeyName) {
    const auto file = writableKeyFile(KeyRoot, KeyName);
    if (!file)
        return false;
    return succeeded(StoreFile(*file).update(
        [&](RegDocument& doc) { return doc.removeKey(KeyName) ? Change::Write : Change::Fail; }));
}

bool CWinReestr::DeleteKeyValue(std::int32_t KeyRoot, const QString& KeyName,
                                const QString& SubKeyRef) {
    const auto location = keyLocation(KeyRoot, KeyName);
    // A key that cannot be opened counts as done.
    if (!location)
        return true;
    // The machine's keys are read-only: nothing there can be deleted.
    if (!location->writable)
        return false;
    // Look before locking: a missing key needs no lock, no folder, no file.
    const StoreFile file(location->filePath);
    if (const auto doc = file.read(); !doc || !doc->keyExists(KeyName))
        return true;
    return succeeded(file.update([&](RegDocument& doc) {
        if (!doc.keyExists(KeyName))
            return Change::Keep;
        RegKey* key = doc.findKey(KeyName);
        return key && key->removeValue(SubKeyRef) ? Change::Write : Change::Fail;
    }));
}
