#include "platform/sysinfo/SystemSysInfo.h"

#include "platform/sysinfo/QtMessageBox.h"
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

namespace {

// The real ports, with a message box owned by the dialog.
struct SystemSysInfo final : SysInfoSystem {
    explicit SystemSysInfo(QWidget* owner) : messages(owner) {}
    StoreMachineReader store;
    DiskFileProbe files;
    DetachedProgramStarter starter;
    PathToolFinder tools;
    QtMessageBox messages;
    SysInfoPorts ports() override { return {store, files, starter, tools, messages}; }
};

} // namespace

std::unique_ptr<SysInfoSystem> makeSystemSysInfo(QWidget* dialog) {
    return std::make_unique<SystemSysInfo>(dialog);
}
