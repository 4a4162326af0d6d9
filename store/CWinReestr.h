#pragma once

#include <QString>
#include <cstdint>

// The settings store: named text values under "\"-separated key paths below
// three roots. Every operation opens, reads fresh and closes; nothing is
// cached between calls.
class CWinReestr {
public:
    // Roots, by their handle values.
    static constexpr std::int32_t HKEY_CURRENT_USER = static_cast<std::int32_t>(0x80000001u);
    static constexpr std::int32_t HKEY_LOCAL_MACHINE = static_cast<std::int32_t>(0x80000002u);
    static constexpr std::int32_t HKEY_CURRENT_CONFIG = static_cast<std::int32_t>(0x80000005u);

    // Reads value `SubKeyRef` of key `KeyName`. True with the value's text in
    // `KeyVal`; False with "" when the key or the value is missing. A value of
    // a type other than string or 32-bit number leaves `KeyVal` as passed in.
    bool GetKeyValue(std::int32_t KeyRoot, const QString& KeyName, const QString& SubKeyRef,
                     QString& KeyVal);
    // Writes `KeyVal` as a string value, creating the key path as needed.
    bool SetKeyValue(std::int32_t KeyRoot, const QString& KeyName, const QString& SubKeyRef,
                     const QString& KeyVal);
    // Deletes the key; True when it was deleted.
    bool DeleteKey(std::int32_t KeyRoot, const QString& KeyName);
    // Deletes the value; True when it was deleted, and also when the key does not exist.
    bool DeleteKeyValue(std::int32_t KeyRoot, const QString& KeyName, const QString& SubKeyRef);
};
