#pragma once

#include <QDir>
#include <QFile>
#include <QList>
#include <QMap>
#include <QSet>
#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>

// What a test sees of a browser's processes in /proc.
namespace BrowserProcesses {

// Whether the command line read from /proc/PID/cmdline holds `argument`
// whole. The browser rewrites the command lines of its helper processes, and
// of its main process too when DBUS_SESSION_BUS_ADDRESS is set (as on any
// desktop), into one title of the arguments joined by spaces; so an argument
// is also found between spaces inside one string. (A path with spaces in it
// could then match a longer one; the tests' paths have none.)
inline bool hasArgument(const QByteArray& cmdline, const QByteArray& argument) {
    const QByteArray spaced = ' ' + argument + ' ';
    for (const QByteArray& item : cmdline.split('\0'))
        if (item == argument || (' ' + item + ' ').contains(spaced))
            return true;
    return false;
}

// Processes still running on `profile` (a zombie has no command line).
inline QList<int> onProfile(const QString& profile) {
    const QByteArray marker = "--user-data-dir=" + QFile::encodeName(profile);
    QList<int> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool numeric = false;
        const int pid = entry.toInt(&numeric);
        if (!numeric)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        if (hasArgument(cmdline.readAll(), marker))
            found << pid;
    }
    return found;
}

// The parent and the state letter of a process, from /proc/PID/stat; false
// when it is gone.
inline bool readStat(int pid, int* parent, char* state) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stat = file.readAll();
    // The name in parentheses may hold spaces; the fields after it do not.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 2)
        return false;
    *state = fields.at(0).isEmpty() ? '?' : fields.at(0).at(0);
    *parent = fields.at(1).toInt();
    return true;
}

// `root` and every process below it, as the tree stands now.
inline QSet<int> tree(int root) {
    QMap<int, QList<int>> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool numeric = false;
        const int pid = entry.toInt(&numeric);
        int parent = 0;
        char state = 0;
        if (numeric && readStat(pid, &parent, &state))
            children[parent] << pid;
    }
    QSet<int> found{root};
    QList<int> todo{root};
    while (!todo.isEmpty())
        for (int child : children.value(todo.takeLast()))
            if (!found.contains(child)) {
                found.insert(child);
                todo << child;
            }
    return found;
}

// Those of `pids` that still run (a zombie has ended).
inline QList<int> running(const QSet<int>& pids) {
    QList<int> found;
    for (int pid : pids) {
        int parent = 0;
        char state = 0;
        if (readStat(pid, &parent, &state) && state != 'Z' && state != 'X')
            found << pid;
    }
    return found;
}

// Whether any child of this test process is left unreaped.
inline bool haveZombieChild() {
    siginfo_t info{};
    return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
}

} // namespace BrowserProcesses
