/*
 * Answers value lookups from one document parsed at construction and not refreshed afterwards. A
 * lookup checks the key path, finds key and value in that document, then turns the data into text
 * by its type.
 */
#include "store/StoreSnapshot.h"

#include "store/StoreFile.h"
#include "store/StorePaths.h"

namespace {

std::optional<RegDocument> readRoot(std::int32_t root) {
    const auto location = storeLocation(root);
    if (!location)
        return std::nullopt;
    return StoreFile(location->filePath).read();
}

// The number a 32-bit value's data denotes, least significant byte first;
// missing high bytes count as zero.
QString numberText(const QByteArray& data) {
    // Bytes 2C 01 give 44 + (1 << 8) = 300; empty data gives "0", and bytes after the fourth are
    // ignored. Without the cast to unsigned char, a byte from 80 up could be sign-extended and set
    // the higher bits.
    std::uint32_t n = 0;
    for (qsizetype i = 0; i < qMin<qsizetype>(data.size(), 4); ++i)
        n |= static_cast<std::uint32_t>(static_cast<unsigned char>(data[i])) << (8 * i);
    return QString::number(n);
}

} // namespace

StoreSnapshot::StoreSnapshot(std::int32_t KeyRoot) : m_root(KeyRoot), m_doc(readRoot(KeyRoot)) {}

StoreSnapshot::StoreSnapshot(std::int32_t KeyRoot, std::optional<RegDocument> doc)
    : m_root(KeyRoot), m_doc(std::move(doc)) {}

bool StoreSnapshot::GetKeyValue(std::int32_t KeyRoot, const QString& KeyName,
                                const QString& SubKeyRef, QString& KeyVal) const {
    // The temporary snapshot has the root asked for, so this recurses only once.
    if (KeyRoot != m_root)
        return StoreSnapshot(KeyRoot).GetKeyValue(KeyRoot, KeyName, SubKeyRef, KeyVal);
    // An unread document and an invalid key path both count as value not found.
    const RegKey* key = m_doc && keyLocation(KeyRoot, KeyName) ? m_doc->findKey(KeyName) : nullptr;
    const RegValue* value = key ? key->findValue(SubKeyRef) : nullptr;
    if (!value) {
        KeyVal.clear();
        return false;
    }
    if (value->type == RegDocument::kString)
        KeyVal = stringValueText(value->data);
    else if (value->type == RegDocument::kNumber)
        KeyVal = numberText(value->data);
    return true;
}
