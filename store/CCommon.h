#pragma once

#include "store/StoreErrors.h"

#include <QString>
#include <cstdint>

// Small text helpers. PutString/GetString (with PutInt/GetInt beneath them)
// carry the count-prefixed list text the site list is stored in; Split cuts
// the stored screen resolution. Raise OverflowError, TypeMismatchError and
// InvalidArgumentError.
class CCommon {
public:
    QString RemovePoint(const QString& Address);
    QString RemoveExt(const QString& Address);
    QString GetName(const QString& Address);
    QString GetExt(const QString& Address);
    QString Split(QString& Address, const QString& SplitChar);
    void PutInt(std::int16_t Number, QString& dest);
    std::int16_t GetInt(QString& dest);
    void PutString(const QString& sString, QString& dest);
    QString GetString(QString& dest);
    QString CorrectColor(std::int32_t Color);
};
