/*
 * Expands the included table into the cases of one switch, so two entries sharing a number stop
 * the build.
 */
#include "common/StringTable.h"

QString loadString(int id) {
    switch (id) {
#define TAVRIN_STRING(number, name, text)                                                          \
    case number:                                                                                   \
        return QStringLiteral(text);
#include "resources/string_table.inc"
#undef TAVRIN_STRING
    }
    return {};
}
