/*
 * Looks for a system information program to start and falls back to a message when none starts.
 * The registered tool is tried first, and the Linux list only after that reports false. The
 * boolean result of each start carries control onward.
 */
#include "about/StartSysInfo.h"

#include "AppInfo.h"

namespace SysInfo {
QStringList linuxTools() {
    return {QStringLiteral("hardinfo2"), QStringLiteral("hardinfo"), QStringLiteral("kinfocenter"),
            QStringLiteral("lshw-gtk"), QStringLiteral("gnome-system-monitor")};
}
} // namespace SysInfo

namespace {

// The registered tool, by steps 1 and 2; true once a start succeeded.
bool startRegisteredTool(SysInfoPorts& ports) {
    QString path;
    // Once PATH has been read, its start decides the result: a failure skips the folder value
    // below.
    if (ports.store.readValue(SysInfo::PathKey, SysInfo::PathValue, path))
        return ports.starter.start(path);

    QString folder;
    if (!ports.store.readValue(SysInfo::FolderKey, SysInfo::FolderValue, folder))
        return false;
    // ToolFile brings its own backslash.
    const QString tool = folder + SysInfo::ToolFile;
    return ports.files.exists(tool) && ports.starter.start(tool);
}

bool startInstalledLinuxTool(SysInfoPorts& ports) {
    for (const QString& name : SysInfo::linuxTools()) {
        const QString path = ports.tools.find(name);
        if (!path.isEmpty() && ports.starter.start(path))
            return true;
    }
    return false;
}

} // namespace

void StartSysInfo(SysInfoPorts ports) {
    if (startRegisteredTool(ports) || startInstalledLinuxTool(ports))
        return;
    ports.messages.show(QString::fromUtf8(AppInfo::Title), SysInfo::Unavailable);
}
