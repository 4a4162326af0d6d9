#pragma once

#include <QString>

// Numbers of the string table entries (resources/string_table.inc).
namespace Str {
enum Id : int {
#define TAVRIN_STRING(number, name, text) name = number,
#include "resources/string_table.inc"
#undef TAVRIN_STRING
};
} // namespace Str

// The text of entry `id`; an empty text for a number the table does not hold.
QString loadString(int id);
