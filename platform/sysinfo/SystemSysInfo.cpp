/*
 * Answers each call with one direct query or launch, keeping no state between calls.
 */
#include "platform/sysinfo/SystemSysInfo.h"

#include "store/CWinReestr.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

bool StoreMachineReader::readValue(const QString& key, const QString& name, QString& value) {
    // Cleared first, so the caller's old text is gone even when the read fails.
    value.clear();
    return CWinReestr().GetKeyValue(CWinReestr::HKEY_LOCAL_MACHINE, key, name, value);
}

bool DiskFileProbe::exists(const QString& path) {
    // A folder of that name counts as absent.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

bool DetachedProgramStarter::start(const QString& path) {
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    return QProcess::startDetached(path, {});
}

QString PathToolFinder::find(const QString& name) {
    return QStandardPaths::findExecutable(name);
}
