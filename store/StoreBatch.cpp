#include "store/StoreBatch.h"

#include "store/KeptAside.h"
#include "store/RegDocument.h"
#include "store/StoreFile.h"
#include "store/StorePaths.h"

namespace {

// The text of a stored string value, as GetKeyValue reads it.
std::optional<QString> storedText(const RegKey* key, const QString& name) {
    const RegValue* value = key ? key->findValue(name) : nullptr;
    if (!value || value->type != RegDocument::kString)
        return std::nullopt;
    return stringValueText(value->data);
}

} // namespace

StoreBatch::StoreBatch(std::int32_t KeyRoot, QString KeyName)
    : m_root(KeyRoot), m_key(std::move(KeyName)) {}

void StoreBatch::setValue(const QString& SubKeyRef, const QString& KeyVal, Guard guard) {
    m_values.append(Value{SubKeyRef, KeyVal, std::move(guard)});
}

StoreBatch::Outcome StoreBatch::write(QDeadlineTimer deadline) {
    m_unsavedCopy.clear();
    const auto storeFile = writableKeyFile(m_root, m_key);
    if (!storeFile)
        return Outcome::NotSaved;

    // The values to write into a document, as its guards decide; `keepCopy`
    // when one asks for the file as it was to be kept.
    auto chosen = [&](const RegDocument& doc, bool& keepCopy) {
        QList<const Value*> out;
        const RegKey* key = doc.findKey(m_key);
        for (const Value& v : m_values) {
            const Stored what = v.guard ? v.guard(storedText(key, v.name)) : Stored::Replace;
            if (what == Stored::KeepStored)
                continue;
            keepCopy = keepCopy || what == Stored::ReplaceKeepingCopy;
            out.append(&v);
        }
        return out;
    };
    // Applies the values to a document; Keep when every guard kept its value.
    auto apply = [&](RegDocument& doc) {
        bool keepCopy = false;
        const QList<const Value*> values = chosen(doc, keepCopy);
        if (values.isEmpty())
            return StoreFile::Change::Keep;
        for (const Value* v : values)
            doc.createKey(m_key).setValue(v->name, RegDocument::kString, v->text.toUtf8());
        return keepCopy ? StoreFile::Change::WriteKeepingCopy : StoreFile::Change::Write;
    };

    const StoreFile file(*storeFile);
    switch (file.update(apply, deadline)) {
    case StoreFile::Result::Written:
    case StoreFile::Result::Unchanged:
        return Outcome::Saved;
    case StoreFile::Result::Refused:
    case StoreFile::Result::ReadOnly:
        return Outcome::NotSaved;
    case StoreFile::Result::NotAFile:
    case StoreFile::Result::TooLarge:
    case StoreFile::Result::Busy:
    case StoreFile::Result::Failed:
        break;
    }

    // The store file could not be written: the values that it does not hold
    // yet are kept aside, with what it holds under their names, for the next
    // start to take back. Read without the lock, which needs none: the store
    // file is only ever replaced whole.
    const RegDocument stored = file.read().value_or(RegDocument());
    const RegKey* key = stored.findKey(m_key);
    bool keepCopy = false;
    QList<KeptValue> unsaved;
    for (const Value* v : chosen(stored, keepCopy)) {
        if (storedText(key, v->name) == v->text)
            continue;
        const RegValue* now = key ? key->findValue(v->name) : nullptr;
        unsaved.append(KeptValue{RegValue{v->name, RegDocument::kString, v->text.toUtf8(), {}, {}},
                                 storedMark(now)});
    }
    if (unsaved.isEmpty())
        return Outcome::Saved;
    // Beside the store file, or where there is room still (a full disk).
    const QByteArray text = keptAsideText(m_key, unsaved);
    for (const QString& place : keptAsidePlaces(file.path())) {
        m_unsavedCopy = StoreFile(place).keepCopy(QStringLiteral("unsaved"), text);
        if (!m_unsavedCopy.isEmpty())
            return Outcome::KeptUnsaved;
    }
    return Outcome::Lost;
}
