#include "browsing/SiteListStore.h"

#include "store/CCommon.h"

#include <exception>

namespace {

// The text helpers keep positions in 16 bits and refuse a longer text, so a
// longer stored list has each record cut off its front by hand instead.
constexpr qsizetype kHelperTextLimit = 32757;

// Takes one record from the front of a text too long for GetString: the
// helper reads the count (everything before the first "/", as it would), the
// entry is then taken by its length. Throws the helper's errors for a
// malformed record; `last` is set when the text holds no "/" at all, which
// reads as one empty entry that ends the list.
QString takeLongRecord(CCommon& common, QString& rest, bool& last) {
    const qsizetype slash = rest.indexOf(u'/');
    if (slash < 0) {
        last = true;
        return QString();
    }
    const qsizetype prefix = slash + 1;
    if (prefix > kHelperTextLimit)
        throw OverflowError("count prefix too long");
    QString head = rest.left(prefix);
    const std::int16_t count = common.GetInt(head);
    if (count < 0 || count > rest.size() - prefix)
        throw InvalidArgumentError("count does not fit the text that is left");
    QString entry = rest.mid(prefix, count);
    rest.remove(0, prefix + count);
    return entry;
}

} // namespace

QString StoredSitesText(const QStringList& sites) {
    CCommon common;
    QString text;
    for (const QString& site : sites) {
        try {
            common.PutString(site, text);
        } catch (const std::exception&) {
            // An entry beyond the 16-bit count cannot be written in this form;
            // it is left out so the others still reach the store intact.
        }
    }
    return text;
}

QStringList ParseStoredSites(const QString& text) {
    CCommon common;
    QStringList sites;
    QString rest = text;
    try {
        bool last = false;
        while (!rest.isEmpty() && !last) {
            if (rest.size() <= kHelperTextLimit)
                sites.append(common.GetString(rest));
            else
                sites.append(takeLongRecord(common, rest, last));
        }
    } catch (const std::exception&) {
        // A malformed record ends the list; the entries before it stay.
    }
    return sites;
}
