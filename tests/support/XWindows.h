#pragma once

// The X windows of a process, as the tests on the virtual X server see them
// through xdotool and wmctrl.
//
// xdotool's search joins its conditions with "or" unless told "--all": a
// search for "--pid P --name ." without it lists every named window on the
// display, whoever owns it, so a test would count (and close) the windows of
// a test running beside it.

#include <QDeadlineTimer>
#include <QMap>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QtTest>
#include <optional>
#include <sys/types.h>

namespace xwindows {

// What `program` printed, or nothing when it failed or wrote to stderr
// (xdotool quits on an X error when a window it looks at is destroyed under
// it, which happens while a window closes).
inline std::optional<QString> outputOf(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(5000) || process.exitStatus() != QProcess::NormalExit ||
        !process.readAllStandardError().isEmpty())
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The named X windows of process `pid` (by the process id each window
// carries); with `onlyMapped`, those that are mapped (a minimized one is
// not). Nothing when the listing failed midway.
inline std::optional<QStringList> windowsOf(pid_t pid, bool onlyMapped) {
    QStringList arguments{"search", "--all"};
    if (onlyMapped)
        arguments << "--onlyvisible";
    arguments << "--pid" << QString::number(pid) << "--name"
              << ".";
    const std::optional<QString> out = outputOf(QStringLiteral("xdotool"), arguments);
    if (!out)
        return std::nullopt;
    return out->split(u'\n', Qt::SkipEmptyParts);
}

inline std::optional<QStringList> mappedWindowsOf(pid_t pid) {
    return windowsOf(pid, true);
}

// Waits until two listings in a row show `count` mapped windows of `pid`,
// so a window that is still settling is not taken for the final state.
inline std::optional<QStringList> waitForMappedWindows(pid_t pid, qsizetype count, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    int agreeing = 0;
    while (!deadline.hasExpired()) {
        const std::optional<QStringList> windows = mappedWindowsOf(pid);
        agreeing = windows && windows->size() == count ? agreeing + 1 : 0;
        if (agreeing == 2)
            return windows;
        QTest::qWait(50);
    }
    qWarning("process %d did not settle on %lld mapped windows", int(pid), qlonglong(count));
    return std::nullopt;
}

// The window manager's windows of `pid` (its list, by the process id each
// window carries), as hexadecimal ids.
inline QStringList managedWindowsOf(pid_t pid) {
    QStringList found;
    const QString out = outputOf(QStringLiteral("wmctrl"), {"-l", "-p"}).value_or(QString());
    for (const QString& line : out.split(u'\n')) {
        const QStringList fields = line.simplified().split(u' ');
        if (fields.size() > 2 && fields.at(2).toInt() == pid)
            found << fields.at(0);
    }
    return found;
}

inline QString windowName(const QString& window) {
    return outputOf(QStringLiteral("xdotool"), {"getwindowname", window})
        .value_or(QString())
        .trimmed();
}

// A window's place and size on the screen, its frame left out.
inline QRect windowRect(const QString& window) {
    QMap<QString, int> values;
    const QString out =
        outputOf(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", window})
            .value_or(QString());
    for (const QString& line : out.split(u'\n')) {
        const QStringList pair = line.split(u'=');
        if (pair.size() == 2)
            values[pair[0]] = pair[1].toInt();
    }
    return QRect(values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]);
}

} // namespace xwindows
