// Feeds arbitrary text to the list reader (GetString, GetInt) and the other
// text helpers. Reading must end, take something off the text on every
// record, raise only the helpers' own errors, and a list written with
// PutString must come back whole (or be refused, for an item too long).
#include "store/CCommon.h"

#include <QString>
#include <QStringList>
#include <cstdlib>

namespace {

void readWholeList(QString text) {
    CCommon c;
    while (!text.isEmpty()) {
        const qsizetype before = text.size();
        try {
            c.GetString(text);
        } catch (const OverflowError&) {
            if (text.size() == before)
                return; // too long to read at all; nothing was taken
        } catch (const TypeMismatchError&) {
        } catch (const InvalidArgumentError&) {
        }
        if (text.size() >= before)
            std::abort(); // a record that takes nothing would never end
    }
}

void otherHelpers(const QString& text) {
    CCommon c;
    try {
        QString a = text;
        c.Split(a, text.left(1));
        QString b = text;
        c.Split(b, QString());
        c.GetName(text);
        c.GetExt(text);
        c.RemoveExt(text);
        c.RemovePoint(text);
    } catch (const OverflowError&) {
    }
    c.CorrectColor(static_cast<std::int32_t>(text.size() * 2654435761u));
}

void listRoundTrip(const QString& text) {
    // Cut the input into items at "|" and check they come back as written.
    // An item longer than a record's count can say is refused, as it must be.
    const QStringList items = text.split(u'|');
    CCommon c;
    QString stored;
    for (const QString& item : items) {
        try {
            c.PutString(item, stored);
        } catch (const OverflowError&) {
            if (item.size() <= 32767)
                std::abort(); // refused an item it can hold
            return;
        }
    }
    if (stored.size() > 32757)
        return;
    QStringList back;
    while (!stored.isEmpty())
        back << c.GetString(stored);
    if (back != items)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    readWholeList(text);
    otherHelpers(text);
    listRoundTrip(text);
    return 0;
}
