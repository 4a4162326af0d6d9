#pragma once

#include "common/StringTable.h"

#include <QString>

// The address of one of the two local pages beside the program:
// "file://" + the program's folder + "/" + page. The folder is used as the
// platform reports it, without a trailing separator.
inline QString localPageAddress(const QString& programFolder, Str::Id page) {
    return loadString(Str::FileScheme) + programFolder + loadString(Str::PathSeparator) +
           loadString(page);
}
