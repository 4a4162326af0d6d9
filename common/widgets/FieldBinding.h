#pragma once

#include "common/FieldOutcome.h"

#include <QString>
#include <functional>

class QLineEdit;

// Runs `rule` on every change of `edit`'s text, typed, pasted or written by
// the program, and writes its outcome back. Writing a different text changes
// the field again and so runs the rule again, nested, exactly as a field that
// reports every change does; writing the text it already shows runs nothing.
void bindField(QLineEdit* edit, std::function<FieldOutcome(const QString&)> rule);

// Applies one outcome to `edit` (used by bindField and by direct callers).
void applyFieldOutcome(QLineEdit* edit, const FieldOutcome& outcome);
