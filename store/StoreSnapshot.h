#pragma once

#include "store/RegDocument.h"

#include <QString>
#include <cstdint>
#include <optional>

// The keys of one root as they stood when read, for a step that reads many
// values at once (the start-up): the file is read and parsed once, not once
// per value. Answers as CWinReestr::GetKeyValue would have at that moment.
class StoreSnapshot {
public:
    // Reads the root's file now.
    explicit StoreSnapshot(std::int32_t KeyRoot);
    // What was read of the root's file; nothing when it could not be read.
    StoreSnapshot(std::int32_t KeyRoot, std::optional<RegDocument> doc);

    // As CWinReestr::GetKeyValue. Another root is read afresh.
    bool GetKeyValue(std::int32_t KeyRoot, const QString& KeyName, const QString& SubKeyRef,
                     QString& KeyVal) const;

private:
    std::int32_t m_root;
    std::optional<RegDocument> m_doc;
};
