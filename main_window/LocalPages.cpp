#include "main_window/LocalPages.h"

#include <QDir>
#include <QFileInfo>

namespace {
// Where the installed layout puts the pages, seen from the executable's folder.
constexpr auto kInstalledPagesFromProgram = "/../share/tavrin";

bool holdsStartPage(const QString& folder) {
    return QFileInfo(folder + loadString(Str::PathSeparator) + loadString(Str::StartPage)).isFile();
}
} // namespace

QString localPagesFolder(const QString& programFolder) {
    if (holdsStartPage(programFolder))
        return programFolder;
    const QString installed =
        QDir::cleanPath(programFolder + QLatin1String(kInstalledPagesFromProgram));
    if (holdsStartPage(installed))
        return installed;
    return programFolder;
}
