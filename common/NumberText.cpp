#include "common/NumberText.h"

#include <cmath>

namespace NumberText {

std::optional<double> parse(const QString& text, const QLocale& locale) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = locale.toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

QString format(double value, const QLocale& locale) {
    if (value == 0.0)
        value = 0.0; // never show "-0"
    QLocale l(locale);
    l.setNumberOptions(l.numberOptions() | QLocale::OmitGroupSeparator);
    // 'g' with 15 digits drops trailing zeros and hides the binary noise of
    // sums such as three times 0.1.
    return l.toString(value, 'g', 15);
}

} // namespace NumberText
