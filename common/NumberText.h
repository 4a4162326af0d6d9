#pragma once

#include <QLocale>
#include <QString>
#include <optional>

// Numbers as the parameter fields, the timer dialog and the stored settings
// show them: read and written in the user's locale.
namespace NumberText {

// A decimal number in the locale (its separator, optional sign and exponent,
// blanks around it ignored); nothing for an empty text, a lone sign, a word,
// or anything that is not a finite number.
std::optional<double> parse(const QString& text, const QLocale& locale = QLocale());

// The shortest decimal form with at most 15 significant digits, the locale's
// decimal separator, no group separator, whole numbers without a fraction.
QString format(double value, const QLocale& locale = QLocale());

} // namespace NumberText
