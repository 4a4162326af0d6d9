#pragma once

#include "common/SysInfoPorts.h"

#include <memory>

class QWidget;

// The real system behind StartSysInfo's ports (all but the message box,
// which belongs to the window).

// HKEY_LOCAL_MACHINE of the program's settings store.
class StoreMachineReader final : public MachineStoreReader {
public:
    bool readValue(const QString& key, const QString& name, QString& value) override;
};

class DiskFileProbe final : public FileProbe {
public:
    bool exists(const QString& path) override;
};

// Starts a program as its own detached process. Only an absolute path is
// started, and as one program name: no shell, no splitting into arguments,
// no search of the working folder or the search path.
class DetachedProgramStarter final : public ProgramStarter {
public:
    bool start(const QString& path) override;
};

// Finds programs on $PATH.
class PathToolFinder final : public ToolFinder {
public:
    QString find(const QString& name) override;
};

// The real system behind one About box's System Info button, with its message
// box owned by `dialog`.
std::unique_ptr<SysInfoSystem> makeSystemSysInfo(QWidget* dialog);
