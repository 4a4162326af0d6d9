#include "store/CWinReestr.h"

#include "store/RegDocument.h"
#include "store/StoreFile.h"
#include "store/StorePaths.h"

namespace {

using Change = StoreFile::Change;
using Result = StoreFile::Result;

bool succeeded(Result result) {
    return result == Result::Written || result == Result::Unchanged;
}

// The key as stored for reading, or nothing when it cannot be opened.
std::optional<RegKey> openKey(std::int32_t root, const QString& path) {
    const auto location = storeLocation(root);
    if (!location || !isValidKeyPath(path))
        return std::nullopt;
    const auto doc = StoreFile(location->filePath).read();
    if (!doc || !doc->keyExists(path))
        return std::nullopt;
    const RegKey* key = doc->findKey(path);
    return key ? *key : RegKey{path, {}};
}

// The number a 32-bit value's data denotes, least significant byte first;
// missing high bytes count as zero.
QString numberText(const QByteArray& data) {
    std::uint32_t n = 0;
    for (qsizetype i = 0; i < qMin<qsizetype>(data.size(), 4); ++i)
        n |= static_cast<std::uint32_t>(static_cast<unsigned char>(data[i])) << (8 * i);
    return QString::number(n);
}

} // namespace

bool CWinReestr::GetKeyValue(std::int32_t KeyRoot, const QString& KeyName, const QString& SubKeyRef,
                             QString& KeyVal) {
    const auto key = openKey(KeyRoot, KeyName);
    const RegValue* value = key ? key->findValue(SubKeyRef) : nullptr;
    if (!value) {
        KeyVal.clear();
        return false;
    }
    QByteArray data = value->data;
    // Other programs store strings with a terminating NUL; one is dropped.
    if (!data.isEmpty() && data.back() == '\0')
        data.chop(1);
    if (value->type == RegDocument::kString)
        KeyVal = textFromUtf8(data);
    else if (value->type == RegDocument::kNumber)
        KeyVal = numberText(data);
    return true;
}

bool CWinReestr::SetKeyValue(std::int32_t KeyRoot, const QString& KeyName, const QString& SubKeyRef,
                             const QString& KeyVal) {
    const auto location = storeLocation(KeyRoot);
    if (!location || !location->writable || !isValidKeyPath(KeyName))
        return false;
    const QByteArray data = KeyVal.toUtf8();
    return succeeded(StoreFile(location->filePath).update([&](RegDocument& doc) {
        doc.createKey(KeyName).setValue(SubKeyRef, RegDocument::kString, data);
        return Change::Write;
    }));
}

bool CWinReestr::DeleteKey(std::int32_t KeyRoot, const QString& KeyName) {
    const auto location = storeLocation(KeyRoot);
    if (!location || !location->writable || !isValidKeyPath(KeyName))
        return false;
    return succeeded(StoreFile(location->filePath).update([&](RegDocument& doc) {
        return doc.removeKey(KeyName) ? Change::Write : Change::Fail;
    }));
}

bool CWinReestr::DeleteKeyValue(std::int32_t KeyRoot, const QString& KeyName,
                                const QString& SubKeyRef) {
    const auto location = storeLocation(KeyRoot);
    // A key that cannot be opened counts as done.
    if (!location || !isValidKeyPath(KeyName))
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
