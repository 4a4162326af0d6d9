#include "store/CCommon.h"

#include <QStringView>
#include <limits>

namespace {

// Lengths and positions are held in 16 bits, which bounds the texts the
// helpers accept.
constexpr qsizetype kMaxText = std::numeric_limits<std::int16_t>::max();
// GetInt, and GetString through it, takes texts ten characters shorter.
constexpr qsizetype kMaxCountedText = kMaxText - 10;

void requireLength(const QString& text, qsizetype limit) {
    if (text.size() > limit)
        throw OverflowError("text longer than the 16-bit length limit");
}

bool isSeparator(QChar c) {
    return c == u'\\' || c == u'/';
}

// Ordinary decimal: an optional "+" or "-" followed by one or more ASCII
// digits, nothing else (no spaces, no hexadecimal, no fraction).
std::int16_t toInt16(QStringView text) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        throw TypeMismatchError("count is not a number");
    std::int32_t magnitude = 0;
    bool tooLarge = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            throw TypeMismatchError("count is not a number");
        if (!tooLarge) {
            magnitude = magnitude * 10 + (c - u'0');
            tooLarge = magnitude > 32768;
        }
    }
    const std::int32_t value = negative ? -magnitude : magnitude;
    if (tooLarge || value > std::numeric_limits<std::int16_t>::max())
        throw OverflowError("count outside the 16-bit range");
    return static_cast<std::int16_t>(value);
}

} // namespace

QString CCommon::RemovePoint(const QString& Address) {
    return Address.endsWith(u'.') ? Address.chopped(1) : Address;
}

QString CCommon::RemoveExt(const QString& Address) {
    requireLength(Address, kMaxText);
    const qsizetype point = Address.indexOf(u'.');
    return point < 0 ? Address + u'.' : Address.left(point + 1);
}

QString CCommon::GetName(const QString& Address) {
    requireLength(Address, kMaxText);
    // The first character is never taken for a separator.
    for (qsizetype i = Address.size() - 1; i >= 1; --i) {
        if (isSeparator(Address[i]))
            return Address.mid(i + 1);
    }
    return Address;
}

QString CCommon::GetExt(const QString& Address) {
    requireLength(Address, kMaxText);
    const qsizetype point = Address.lastIndexOf(u'.');
    return point < 0 ? QString() : Address.mid(point + 1);
}

QString CCommon::Split(QString& Address, const QString& SplitChar) {
    requireLength(Address, kMaxText);
    // An empty separator matches just before the last character.
    const qsizetype at = SplitChar.isEmpty() ? Address.size() - 1 : Address.lastIndexOf(SplitChar);
    if (at < 0)
        return QString();
    QString tail = Address.mid(at + SplitChar.size());
    Address.truncate(at);
    return tail;
}

void CCommon::PutInt(std::int16_t Number, QString& dest) {
    dest += QString::number(Number);
    dest += u'/';
}

std::int16_t CCommon::GetInt(QString& dest) {
    requireLength(dest, kMaxCountedText);
    const qsizetype slash = dest.indexOf(u'/');
    if (slash < 0) {
        dest.clear();
        return 0;
    }
    const QString count = dest.left(slash);
    // Removing from the front only moves the start of the text (no copy), so
    // reading a whole list record by record stays linear.
    dest.remove(0, slash + 1);
    return toInt16(count);
}

void CCommon::PutString(const QString& sString, QString& dest) {
    requireLength(sString, kMaxText);
    PutInt(static_cast<std::int16_t>(sString.size()), dest);
    dest += sString;
}

QString CCommon::GetString(QString& dest) {
    const std::int16_t count = GetInt(dest);
    if (count < 0 || count > dest.size())
        throw InvalidArgumentError("count does not fit the text that is left");
    QString item = dest.left(count);
    dest.remove(0, count);
    return item;
}

QString CCommon::CorrectColor(std::int32_t Color) {
    QString digits = QString::number(static_cast<std::uint32_t>(Color), 16).toUpper();
    if (digits.size() < 6)
        digits.prepend(QString(6 - digits.size(), u'0'));
    const qsizetype n = digits.size();
    return digits.mid(n - 2, 2) + digits.mid(2, 2) + digits.left(2);
}
