#pragma once

#include "common/SysInfoPorts.h"

#include <QStringList>

// Where the system information tool is registered below HKEY_LOCAL_MACHINE.
namespace SysInfo {
inline const QString PathKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
inline const QString PathValue = QStringLiteral("PATH");
inline const QString FolderKey = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");
inline const QString FolderValue = QStringLiteral("MSINFO");
inline const QString ToolFile = QStringLiteral("\\MSINFO32.EXE");
inline const QString Unavailable = QStringLiteral("System Information Is Unavailable At This Time");

// Linux system information programs tried, in this order, when the store
// names no tool: dedicated hardware/system reports first, then the desktops'
// own information centres, then a system monitor as the last resort.
QStringList linuxTools();
} // namespace SysInfo

// Starts the system information tool, or shows "System Information Is
// Unavailable At This Time" when there is none that starts.
//  1. The full path in "PATH" of the first key: started as read (its existence
//     is not tested first); a failing start goes to the fallback.
//  2. Otherwise the folder in "MSINFO" of the second key, with "\MSINFO32.EXE"
//     appended: started when such a file exists; else the fallback.
//  3. Fallback: the first installed tool of SysInfo::linuxTools() that starts;
//     when none does, the message.
// Whatever is read from the store is used only as a program path: it is never
// split into arguments or handed to a shell.
void StartSysInfo(SysInfoPorts ports);
