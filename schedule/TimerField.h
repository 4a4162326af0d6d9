#pragma once

#include "common/FieldOutcome.h"

#include <QLocale>
#include <QString>

// The rule of the timer dialog's two minute fields (edWork, edPeriod) and
// their arrows. A field always shows the text form of a positive number.
namespace TimerField {

// What one change of a field's text leaves behind: the field's value and the
// text to write back (always the text form of that value; writing the text the
// field already shows runs nothing).
struct Change {
    double value;
    FieldOutcome outcome;
};

// A change of the field's text to `text` while it held `current`: a number
// greater than 0 becomes the value; anything else (no number, 0, negative)
// keeps `current`.
Change change(const QString& text, double current, const QLocale& locale = QLocale());

// The value after a click on the down arrow: a tenth less, but never 0 or less
// (then one thousandth).
double arrowDown(double current);

// The value after a click on the up arrow: a tenth more.
double arrowUp(double current);

} // namespace TimerField
