#pragma once

#include <QString>
#include <optional>

// What a field's validation decides on one change of its text: the text to
// write back into the field, or none to leave what the user typed. The
// validation functions are plain logic; the window applies the outcome.
struct FieldOutcome {
    std::optional<QString> writeBack;
};
