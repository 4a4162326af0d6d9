#include "schedule/TimerField.h"

#include "common/NumberText.h"

namespace TimerField {

Change change(const QString& text, double current, const QLocale& locale) {
    double value = current;
    if (const std::optional<double> typed = NumberText::parse(text, locale); typed && *typed > 0)
        value = *typed;
    return Change{value, FieldOutcome{NumberText::format(value, locale)}};
}

double arrowDown(double current) {
    const double value = current - 0.1;
    return value <= 0 ? 0.001 : value;
}

double arrowUp(double current) {
    return current + 0.1;
}

} // namespace TimerField
