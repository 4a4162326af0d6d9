#pragma once

#include "store/CWinReestr.h"

#include <QTemporaryDir>
#include <QtTest>

// Reads and writes the program's settings key in the real store, for tests
// that prepare what a start finds or check what a shut-down wrote.
namespace StoredSettings {

inline QString key() {
    return QStringLiteral("Software\\Kelboro\\Tavrin\\Settings");
}

inline void put(const QString& name, const QString& text) {
    QVERIFY(CWinReestr().SetKeyValue(CWinReestr::HKEY_CURRENT_USER, key(), name, text));
}

inline QString get(const QString& name) {
    QString text;
    CWinReestr().GetKeyValue(CWinReestr::HKEY_CURRENT_USER, key(), name, text);
    return text;
}

// A private, empty config folder for one test, so each starts as a first run.
class PrivateConfigHome {
public:
    PrivateConfigHome() { qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8()); }

private:
    QTemporaryDir dir_;
};

} // namespace StoredSettings
