#pragma once

#include <QString>

// What StartSysInfo needs from outside, one small port each, so the decisions
// can be driven by fakes and the program hands in the real system.

// Reads values below HKEY_LOCAL_MACHINE of the settings store.
class MachineStoreReader {
public:
    virtual ~MachineStoreReader() = default;
    // True with the value's text in `value`; False with "" when it cannot be read.
    virtual bool readValue(const QString& key, const QString& name, QString& value) = 0;
};

// Tests whether a file exists.
class FileProbe {
public:
    virtual ~FileProbe() = default;
    // True when a file exists at the full path `path`.
    virtual bool exists(const QString& path) = 0;
};

// Starts other programs.
class ProgramStarter {
public:
    virtual ~ProgramStarter() = default;
    // Starts the program at the full path `path` with no arguments, without
    // waiting for it; false when it could not be started.
    virtual bool start(const QString& path) = 0;
};

// Looks up programs by name on the search path.
class ToolFinder {
public:
    virtual ~ToolFinder() = default;
    // The full path of the program called `name`; "" when none is installed.
    virtual QString find(const QString& name) = 0;
};

// Shows a message and waits until it is dismissed.
class MessagePort {
public:
    virtual ~MessagePort() = default;
    // A message box with one OK button.
    virtual void show(const QString& title, const QString& text) = 0;
};

// The ports StartSysInfo is handed, all at once.
struct SysInfoPorts {
    MachineStoreReader& store;
    FileProbe& files;
    ProgramStarter& starter;
    ToolFinder& tools;
    MessagePort& messages;
};

// The ports together with what stands behind them, made for one About box
// and dropped with it.
class SysInfoSystem {
public:
    virtual ~SysInfoSystem() = default;
    virtual SysInfoPorts ports() = 0;
};
