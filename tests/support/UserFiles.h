#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <sys/stat.h>

// A folder and a file of the user's, and a description of everything about
// them (modes, entries, contents), to show that a link to them at one of the
// program's names left them as they were.
struct UserFiles {
    QString folder;
    QString file;

    explicit UserFiles(const QString& root)
        : folder(root + QStringLiteral("/users-folder")),
          file(root + QStringLiteral("/users-file")) {
        QDir().mkpath(folder);
        write(folder + QStringLiteral("/precious"), "mine", 0644);
        write(file, "the user's own", 0640);
        ::chmod(QFile::encodeName(folder).constData(), 0755);
    }

    // Each path below the folder and the file with its mode and content.
    QString state() const {
        QString text = describe(folder) + describe(file);
        QDirIterator all(folder,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
        QStringList entries;
        while (all.hasNext())
            entries << describe(all.next());
        entries.sort();
        return text + entries.join(QString());
    }

private:
    static void write(const QString& path, const QByteArray& data, mode_t mode) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(data);
        f.close();
        ::chmod(QFile::encodeName(path).constData(), mode);
    }

    static QString describe(const QString& path) {
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            return path + QStringLiteral(" missing\n");
        QString line = QStringLiteral("%1 %2").arg(path).arg(info.st_mode, 0, 8);
        QFile f(path);
        if (S_ISREG(info.st_mode) && f.open(QIODevice::ReadOnly))
            line += u' ' + QString::fromUtf8(f.readAll().toHex());
        return line + u'\n';
    }
};
