#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// A desktop entry file (the freedesktop Desktop Entry rules), as far as the
// choice of a browser needs it: what the entry runs, and whether it counts.

struct DesktopEntry {
    QString exec;        // Exec= as written, its escapes still in (see execArguments)
    QString tryExec;     // TryExec=, its escapes undone; "" when there is none
    bool hidden = false; // Hidden=true: the entry counts as deleted
};

// The [Desktop Entry] group of a desktop file; nothing when it has none.
// Comments, other groups and translated keys are passed over.
std::optional<DesktopEntry> parseDesktopEntry(const QByteArray& file);

// The words of an Exec= value as written in the file: the escapes of a
// string value undone (\s, \n, \t, \r, \\), then the quoting (double quotes,
// inside which a backslash escapes ", `, $ and \). A space written as \s
// belongs to its word. Field codes (%u, %F, ...) are dropped and %% is a %.
QStringList execArguments(const QString& exec);

// The program an Exec= value starts: its first word, past an "env" and its
// VAR=value words; "" when there is none.
QString execProgram(const QString& exec);
