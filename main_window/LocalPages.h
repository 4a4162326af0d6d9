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

// The folder the local pages are found in, given the folder of the program's
// executable. In the build tree the pages lie beside the program; installed,
// the program is in bin/ and its pages in share/tavrin/ next to it, so an
// unpacked package works wherever it lies. When neither place holds the start
// page, the program's own folder.
QString localPagesFolder(const QString& programFolder);
